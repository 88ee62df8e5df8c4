// Save locations: the pickers, remembering a folder in config.json and reading it back.

#include "modes/save_path.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "modes/path_config.h"
#include "modes/qorel_normal.h"
#include "platform/console.h"
#include "site/book_reference.h"
#include "text_download_test_support.h"

namespace qorel {
namespace {

class SaveLocation : public testing::text_download_test {
 protected:
  fs::path batch_folder(int path_choice = 0) {
    return get_save_path({"batch", save_kind::folder, ""}, path_choice, "书名", config);
  }
  fs::path normal_file(int path_choice = 0) {
    return get_save_path({"normal", save_kind::file, ".txt"}, path_choice, "书名", config);
  }
  void put_config(const std::string& text) { write_bytes(config, text); }
  std::size_t count(const std::string& needle) const {
    return testing::occurrences(console.text(), needle);
  }
};

TEST(AsciiJsonString, EscapesLikeTheFilesAlreadyWritten) {
  struct case_row {
    std::string text;
    std::string json;
  };
  // U+1F600 lies above U+FFFF, so it is written as two escapes: 0x1F600 - 0x10000 = 0xF600, whose
  // upper ten bits give d83d and lower ten de00. The byte 0x7f stays raw, and it needs its own
  // ordinary literal because a raw string would not read the \x escape.
  for (const case_row& row : std::vector<case_row>{
           {"D:/小说", R"("D:/\u5c0f\u8bf4")"},
           {R"(C:\Users\a "b")", R"("C:\\Users\\a \"b\"")"},
           {"😀x", R"("\ud83d\ude00x")"},
           {"é\t\x01\x7f", R"("\u00e9\t\u0001)"
                           "\x7f"
                           R"(")"},
       }) {
    EXPECT_EQ(ascii_json_string(row.text), row.json) << row.text;
  }
  // The byte 0xff occurs nowhere in UTF-8, so there is no character to escape and the call must
  // throw.
  EXPECT_THROW(ascii_json_string("bad \xff byte"), file_error);
}

TEST_F(SaveLocation, RemembersAChineseFolderAsEscapesAndReadsItBack) {
  const fs::path picked = work / to_path("我的 小说");
  fs::create_directories(picked);
  dialogs.picks.push_back(path_string(picked));
  console.answer("y");
  EXPECT_EQ(batch_folder(1), picked);
  // The folder as JSON text: Windows' backslash separators escaped, the Chinese name as \u escapes.
  std::string folder_text;  // the working folder with a separator after it
  for (const char c : path_string(work / ""))
    folder_text += c == '\\' ? R"(\\)" : std::string(1, c);
  EXPECT_EQ(file(config),
            R"({"path": {"batch": ")" + folder_text + R"(\u6211\u7684 \u5c0f\u8bf4"}})");
  EXPECT_EQ(console.text(),
            "您选择了自定义保存路径，请您在弹出窗口中选择保存文件夹。\n已选择保存文件夹\n"
            "是否使用此路径覆盖此模式默认保存路径（y/n(d)）？y\n");  // the console echoes answers
  // With the folder gone, the next call can only pass by taking the path from config.json and
  // creating the folder itself.
  fs::remove(picked);
  EXPECT_EQ(batch_folder(0), picked);
  EXPECT_TRUE(fs::is_directory(picked));  // a remembered batch folder is created again
}

TEST_F(SaveLocation, RemembersForEveryAnswerButEmptyAndLowerCaseN) {
  struct case_row {
    std::string answer;
    bool remembers;
  };
  // Only the empty answer and exactly "n" decline; "N" and "no" count as consent. The config is
  // removed for each row, so its existence afterwards shows the effect of that row's answer alone.
  for (const case_row& row : std::vector<case_row>{
           {"y", true}, {"N", true}, {"no", true}, {"d", true}, {"", false}, {"n", false}}) {
    fs::remove(config);
    dialogs.picks.push_back(path_string(work / "books" / "a.txt"));
    console.answer(row.answer);
    EXPECT_EQ(normal_file(1), work / "books" / "a.txt");
    EXPECT_EQ(fs::exists(config), row.remembers) << '"' << row.answer << '"';
    // The file kind remembers the parent of the pick, not the file: picking books/a.txt makes the
    // next unasked path books/书名.txt.
    if (row.remembers) EXPECT_EQ(normal_file(0), work / "books" / to_path("书名.txt"));
  }
}

TEST_F(SaveLocation, KeepsMembersInPlaceAndAppendsNewOnesOnOneLine) {
  dialogs.picks = {"/b1", "/n1/a.txt", "/b2"};
  console.answer("y").answer("y").answer("y");
  batch_folder(1);
  get_save_path({"normal", save_kind::file, ".txt"}, 1, "书名", config);
  EXPECT_EQ(file(config), R"({"path": {"batch": "/b1", "normal": "/n1"}})");
  batch_folder(1);
  EXPECT_EQ(file(config), R"({"path": {"batch": "/b2", "normal": "/n1"}})");
}

// A path typed at the console is relative to this run's working folder: the book goes there,
// and the folder is remembered, and used later from any working folder, as an absolute path.
TEST_F(SaveLocation, ARelativePickIsUsedAndRememberedAsAnAbsolutePath) {
  dialogs.desktop = false;
  fs::create_directories(work / to_path("书库"));
  struct case_row {
    std::string typed;
    save_kind kind;
    fs::path used;
    fs::path remembered;
  };
  // The last row shows both results of a file pick: 书库/../rel/a.txt loses its ".." and is used as
  // rel/a.txt under the working folder, while only rel is remembered.
  const case_row rows[] = {
      {"rel", save_kind::folder, work / "rel", work / "rel"},
      {"./书库", save_kind::folder, work / to_path("书库"), work / to_path("书库")},
      {"书库/../rel/a.txt", save_kind::file, work / "rel" / "a.txt", work / "rel"},
  };
  const fs::path elsewhere = work / "elsewhere";
  fs::create_directories(elsewhere);
  for (const case_row& row : rows) {
    fs::remove(config);
    dialogs.picks.push_back(row.typed);
    console.answer("y");
    const bool folder = row.kind == save_kind::folder;
    EXPECT_EQ(folder ? batch_folder(1) : normal_file(1), row.used) << row.typed;
    const std::optional<std::string> stored =
        remembered_folder(config, folder ? "batch" : "normal");
    // Stops the test here when nothing was stored, since the next line dereferences the optional.
    ASSERT_TRUE(stored.has_value()) << row.typed;
    EXPECT_EQ(to_path(*stored), row.remembered) << row.typed;
    const fs::path here = fs::current_path();
    // Reading back from another working folder tells an absolute entry from a relative one, which
    // would now resolve under `elsewhere`. The old folder is restored below because the next row's
    // typed path is relative to it.
    fs::current_path(elsewhere);
    EXPECT_EQ(folder ? batch_folder(0) : normal_file(0),
              folder ? row.remembered : row.remembered / to_path("书名.txt"))
        << row.typed;
    fs::current_path(here);
  }
}

TEST_F(SaveLocation, AsksAgainAfterEveryCancelledPick) {
  // Each nullopt is a cancelled dialog: three of them and one real pick make four dialog calls and
  // three notices. One queued answer is enough, as the question about remembering comes only after
  // a pick succeeds.
  dialogs.picks = {std::nullopt, std::nullopt, std::nullopt, path_string(work)};
  console.answer("");
  EXPECT_EQ(batch_folder(1), work);
  EXPECT_EQ(dialogs.calls.size(), 4u);
  EXPECT_EQ(count("您没有选择保存文件夹，请重新选择！"), 3u);

  // Clearing the calls lets the file half compare the whole list. Its retry must pass the same
  // extension and title as the first attempt.
  dialogs.calls.clear();
  dialogs.picks = {std::nullopt, path_string(work / "x.txt")};
  console.answer("");
  normal_file(1);
  EXPECT_EQ(dialogs.calls,
            (std::vector<std::string>{"pick_save_file:.txt:书名", "pick_save_file:.txt:书名"}));
  EXPECT_EQ(count("您没有选择路径，请重新选择！"), 1u);
}

TEST_F(SaveLocation, SaysThePathIsAskedHereWhenNoWindowOpens) {
  dialogs.desktop = false;
  dialogs.picks.push_back(path_string(work / "x.txt"));
  console.answer("");
  normal_file(1);
  dialogs.picks.push_back(path_string(work));
  console.answer("");
  batch_folder(1);
  // The needle ends in 中, so it matches the prompt that sends the user to a window but not the
  // wording 无法弹出窗口 expected below.
  EXPECT_EQ(count("弹出窗口中"), 0u);
  EXPECT_EQ(count("您选择了自定义保存路径，当前无法弹出窗口，请在此输入保存路径。\n"), 1u);
  EXPECT_EQ(count("您选择了自定义保存路径，当前无法弹出窗口，请在此输入保存文件夹。\n"), 1u);
}

TEST_F(SaveLocation, UsesTheDefaultsWhenNothingIsRemembered) {
  EXPECT_EQ(normal_file(), to_path("书名.txt"));
  EXPECT_FALSE(exists(work / "output"));
  EXPECT_EQ(batch_folder(), fs::path("output"));
  EXPECT_TRUE(fs::is_directory(work / "output"));
  EXPECT_EQ(get_folder_path({"chapter", save_kind::folder, ""}, 0, "书名", config),
            fs::path("output") / to_path("书名"));
  EXPECT_TRUE(console.text().empty());
}

TEST_F(SaveLocation, PrintsTheHiddenWindowLineOnlyInTheDebugDownload) {
  dialogs.picks = {"/x/a.txt", "/x/b.txt"};
  console.answer("").answer("");
  get_save_path({"debug", save_kind::file, ".txt"}, 1, "书名", config, true);
  EXPECT_EQ(count("[DEBUG]"), 1u);
  get_save_path({"normal", save_kind::file, ".txt"}, 1, "书名", config, false);
  EXPECT_EQ(count("[DEBUG]"), 1u);
}

TEST_F(SaveLocation, ReadsABrokenConfigAsNothingRememberedWithOneWarning) {
  for (const std::string& text :
       {std::string("{\"path\": {\"batch\": "), std::string("[1, 2]"), std::string("{}"),
        std::string("{\"path\": \"/b\"}"), std::string("{\"path\": {\"batch\": 5}}"),
        // Nested 20,000 deep: once a stack overflow in copying and writing it.
        "{\"path\": {\"batch\": \"/b\", \"x\": " + std::string(20000, '[') +
            std::string(20000, ']') + "}}"}) {
    put_config(text);
    const std::size_t before = count("警告");
    EXPECT_EQ(batch_folder(), fs::path("output")) << text;
    EXPECT_EQ(count("警告"), before + 1) << text;
  }
  EXPECT_NE(console.raw().find(std::string(sgr_start(colour::yellow)) + "警告"), std::string::npos);
}

TEST_F(SaveLocation, ReplacesABrokenConfigWhenRememberingAndSaysSo) {
  put_config("not json at all");
  dialogs.picks = {"/b1"};
  console.answer("y");
  batch_folder(1);
  // Nothing of the unreadable text is kept: the file is written anew with the one remembered
  // folder, after a single warning.
  EXPECT_EQ(file(config), R"({"path": {"batch": "/b1"}})");
  EXPECT_EQ(count("警告"), 1u);
}

TEST_F(SaveLocation, ReplacesADeeplyNestedConfigWhenRemembering) {
  // At 20,000 levels the member "x" is dropped with the rest of the old file; at 30 levels, below,
  // it survives and "batch" is appended after it.
  put_config("{\"path\": {\"x\": " + std::string(20000, '[') + std::string(20000, ']') + "}}");
  dialogs.picks = {"/b1"};
  console.answer("y");
  batch_folder(1);
  EXPECT_EQ(file(config), R"({"path": {"batch": "/b1"}})");
  // Deep but within bounds: read and kept.
  put_config("{\"path\": {\"x\": " + std::string(30, '[') + std::string(30, ']') + "}}");
  dialogs.picks = {"/b1"};
  console.answer("y");
  batch_folder(1);
  EXPECT_EQ(file(config), "{\"path\": {\"x\": " + std::string(30, '[') + std::string(30, ']') +
                              ", \"batch\": \"/b1\"}}");
}

TEST_F(SaveLocation, KeepsThePickWhenTheConfigCannotBeWritten) {
  fs::remove_all(data);  // no data folder: config.json cannot be written
  dialogs.picks = {"/b1"};
  console.answer("y");
  // Remembering is a side step: its failure is reported, but the path the user picked is still
  // returned.
  EXPECT_EQ(batch_folder(1), fs::path("/b1"));
  EXPECT_NE(console.text().find("无法记住此保存路径"), std::string::npos);
}

TEST_F(SaveLocation, DoesNotRecreateADeletedFileModeFolderAndSavesNothingThere) {
  put_config(nlohmann::json{{"path", {{"normal", path_string(work / "gone")}}}}.dump());
  qorel_n(request_for(book_page_url("7001", site_endpoints), "utf-8", std::nullopt), folders());
  EXPECT_FALSE(exists(work / "gone"));
  EXPECT_FALSE(exists(data / to_path("测试之书.upd")));
  // Found before the first chapter, with its cause: no chapter is fetched for nothing.
  const std::string text = console.text();
  EXPECT_NE(
      text.find("无法在此位置保存文件，下载未开始：无法写入文件：" + path_string(work / "gone")),
      std::string::npos)
      << text;
  EXPECT_NE(text.find("（文件夹不存在）"), std::string::npos) << text;
  EXPECT_EQ(text.find("已获取"), std::string::npos);
  EXPECT_EQ(text.find("文件已保存！"), std::string::npos);
}

TEST_F(SaveLocation, CutsALongTitleToAFileNameTheDiskAccepts) {
  std::string title;
  for (int i = 0; i < 100; ++i) title += "长";  // 300 bytes
  for (const char* extension : {".txt", ".epub"}) {
    const fs::path path = get_save_path({"normal", save_kind::file, extension}, 0, title, config);
    const std::string name = path_string(path.filename());
    EXPECT_LE(name.size(), 255u);
    EXPECT_TRUE(name.ends_with(std::string("…") + extension)) << name;
    write_bytes(path, "book");  // the name is one the file system takes
  }
}

}  // namespace
}  // namespace qorel
