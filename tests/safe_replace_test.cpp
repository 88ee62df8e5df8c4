// The safe replace behind every file the program rewrites (book, update record, config.json,
// eula.txt, EPUB): whichever step fails (the write, the flush or the rename), the old file
// stays as it was and no temporary file is left beside it.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>

#include "epub/epub_writer.h"
#include "epub_test_support.h"
#include "failing_files.h"
#include "formats/update_record.h"
#include "modes/path_config.h"
#include "platform/files.h"
#include "scratch_folder.h"
#include "shell/agreement.h"
#include "shell/run_state.h"
#include "shell_test_support.h"

namespace qorel {
namespace {

using testing::failing_files;
using testing::names_in;

struct target {
  const char* name;
  // Writes the target in `folder` (the data folder for eula.txt) and returns its path.
  std::function<fs::path(const fs::path& folder)> write;
};

const target targets[] = {
    {"book",
     [](const fs::path& f) {
       write_bytes(f / to_path("书.txt"), std::string(5000, 'b'));
       return f / to_path("书.txt");
     }},
    {"record",
     [](const fs::path& f) {
       if (!fs::exists(f / "b.txt")) write_bytes(f / "b.txt", "book");
       write_update_record(f / "b.upd", "http://x/page/1", std::string("8"), "utf-8", f / "b.txt");
       return f / "b.upd";
     }},
    {"config.json",
     [](const fs::path& f) {
       remember_folder(f / "config.json", "normal", path_string(f) + "/书");
       return f / "config.json";
     }},
    {"eula.txt",
     [](const fs::path&) {
       write_agreement_record("yes", "2026-01-01");
       return process().eula_path;
     }},
    {"book in pieces",
     [](const fs::path& f) {
       write_pieces(f / to_path("书.txt"), [](const piece_sink& write) {
         for (int i = 0; i < 3; ++i) write(std::string(2000, 'p'));
       });
       return f / to_path("书.txt");
     }},
    {"EPUB",
     [](const fs::path& f) {
       write_epub(testing::sample_epub(), path_string(f / to_path("书.epub")));
       return f / to_path("书.epub");
     }},
};

TEST(SafeReplace, AFailedStepLeavesTheOldFileAndNoTemporaryFile) {
  const struct {
    failing_files::step step;
    std::size_t landed;
  } failures[] = {
      {failing_files::step::write, 0},
      {failing_files::step::write, 700},  // the disk filled up part-way
      {failing_files::step::flush, 0},
      {failing_files::step::rename, 0},
  };
  for (const target& t : targets) {
    for (const auto& failure : failures) {
      testing::fresh_home home;
      const testing::scratch_folder scratch("replace");
      const fs::path folder =
          t.name == std::string("eula.txt") ? process().data_path : scratch.path();
      const fs::path path = t.write(folder);
      // Unlike what the target writes, so that any byte of the new write would show.
      const std::string old_bytes = "the old contents";
      write_bytes(path, old_bytes);
      const auto old_names = names_in(folder);
      {
        failing_files disk(failure.step, 0, failing_files::effect::full_disk, failure.landed);
        EXPECT_THROW(t.write(folder), std::runtime_error) << t.name;
        EXPECT_GT(disk.calls(), 0u) << t.name;
      }
      EXPECT_EQ(read_file(path), old_bytes) << t.name << " step " << int(failure.step);
      EXPECT_EQ(names_in(folder), old_names) << t.name << " step " << int(failure.step);
      if (folder != process().data_path) fs::remove_all(folder);
    }
  }
}

// A book written as it is made: its pieces land in order as one file, and a failure after some
// of them have landed (the disk fills up, the producer stops) leaves the old book whole.
TEST(SafeReplace, ABookWrittenInPiecesReplacesTheOldOneOnlyWhole) {
  const testing::scratch_folder scratch("pieces");
  const fs::path book = scratch.path() / to_path("书.txt");
  const auto three_pieces = [](const piece_sink& write) {
    write("一");
    write("");
    write("二三");
  };
  write_pieces(book, three_pieces);
  EXPECT_EQ(read_file(book), "一二三");
  write_pieces(book, [](const piece_sink&) {});
  EXPECT_EQ(read_file(book), "");

  write_bytes(book, "the old contents");
  const auto old_names = names_in(scratch.path());
  {
    failing_files disk(failing_files::step::append, 1, failing_files::effect::full_disk, 1);
    EXPECT_THROW(write_pieces(book, three_pieces), file_error);
  }
  EXPECT_THROW(write_pieces(book,
                            [](const piece_sink& write) {
                              write("一");
                              throw std::runtime_error("the producer stopped");
                            }),
               std::runtime_error);
  EXPECT_EQ(read_file(book), "the old contents");
  EXPECT_EQ(names_in(scratch.path()), old_names);
}

TEST(SafeReplace, FailureNamesTheTargetAndItsCauseNotTheTemporaryFile) {
  const testing::scratch_folder scratch("cause");
  const fs::path& folder = scratch.path();
  const fs::path book = folder / to_path("书.txt");
  const fs::path missing = folder / "missing" / "x.txt";
  const struct {
    const char* what;
    fs::path target;
    std::function<void()> fail;
    const char* cause;
  } cases[] = {
      {"missing folder", missing, [&] { write_bytes(missing, "x"); }, "（文件夹不存在）"},
      {"probe in missing folder", missing, [&] { check_writable(missing); }, "（文件夹不存在）"},
      {"full disk on write", book,
       [&] {
         failing_files disk(failing_files::step::write);
         write_bytes(book, "x");
       },
       "（磁盘空间不足）"},
      {"full disk on flush", book,
       [&] {
         failing_files disk(failing_files::step::flush);
         write_bytes(book, "x");
       },
       "（磁盘空间不足）"},
  };
  for (const auto& c : cases) {
    try {
      c.fail();
      ADD_FAILURE() << c.what << ": no failure";
    } catch (const file_error& failure) {
      const std::string message = failure.what();
      EXPECT_NE(message.find(path_string(c.target) + c.cause), std::string::npos)
          << c.what << ": " << message;
      EXPECT_EQ(message.find("qorel-tmp"), std::string::npos) << c.what << ": " << message;
    }
  }
  fs::remove_all(folder);
}

// A book's mode is the reader's choice: a replacement keeps it. A book its owner may not write
// is refused, as Windows refuses to replace a read-only file: the reader made it read-only to
// keep it as it is.
TEST(SafeReplace, KeepsTheModeAndRefusesAReadOnlyFile) {
  const testing::scratch_folder scratch("mode");
  const fs::path& folder = scratch.path();
  using fs::perms;
  const struct {
    perms mode;
    bool refused;
  } cases[] = {
      {perms::owner_read | perms::owner_write, false},
      {perms::owner_read | perms::owner_write | perms::group_read, false},
      {perms::owner_read | perms::group_read | perms::others_read, true},
      {perms::owner_read, true},
  };
  for (const auto& c : cases) {
    const fs::path book = folder / to_path("书.txt");
    write_bytes(book, "old");
    fs::permissions(book, c.mode);
    const perms before = fs::status(book).permissions();
    const auto names = names_in(folder);
    const std::function<void()> writes[] = {
        [&] { write_bytes(book, "new"); },
        [&] { write_text(book, "new"); },
        [&] { append_bytes(book, "new"); },
        [&] { check_writable(book); },
    };
    for (const auto& write : writes) {
      if (c.refused) {
        try {
          write();
          ADD_FAILURE() << "read-only book written";
        } catch (const file_error& failure) {
          EXPECT_EQ(failure.what(), "无法写入文件：" + path_string(book) + "（文件为只读）");
        }
        EXPECT_EQ(read_file(book), "old");
      } else {
        write();
      }
      EXPECT_EQ(fs::status(book).permissions(), before) << int(c.mode);
      EXPECT_EQ(names_in(folder), names);
    }
    fs::permissions(book, perms::owner_all);
    fs::remove(book);
  }
  fs::remove_all(folder);
}

TEST(SafeReplace, TemporaryFilesOfKilledRunsAreRemovedBeforeWriting) {
  const testing::scratch_folder scratch("stale");
  const fs::path& folder = scratch.path();
  const char* stale[] = {"书.txt.qorel-tmp-0123456789abcdef", "书.txt.tmp-123456789",
                         "书.txt.0123456789abcdef.part"};
  const char* kept[] = {"a.txt.qorel-tmp-0123456789abcdef", "书.txt.tmp-x", "书.txt.qorel-tmp-12",
                        "书.txt.part", "书.txt"};
  for (const char* name : stale) write_bytes(folder / to_path(name), "left by a kill");
  for (const char* name : kept) write_bytes(folder / to_path(name), "the user's");
  write_bytes(folder / to_path("书.txt"), "new");
  std::vector<std::string> expected(std::begin(kept), std::end(kept));
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(names_in(folder), expected);
  fs::remove_all(folder);
}

// A kill between the temporary file and its rename leaves it beside the books; the next write in
// that folder, of any file, removes it once it is no longer being written. Others' files stay.
TEST(SafeReplace, AKilledWriteLeavesNothingAfterTheNextWriteInItsFolder) {
  const testing::scratch_folder scratch("killed");
  const fs::path& folder = scratch.path();
  // What kills during the write of an EPUB book and of a chapter file leave, by the names this
  // program gives its temporary files.
  const std::vector<std::string> strays = {"书.epub.qorel-tmp-0123456789abcdef",
                                           "第1章 开端.txt.qorel-tmp-fedcba9876543210"};
  for (const std::string& name : strays) files().write(folder / to_path(name), "killed", false);
  const char* users[] = {"笔记.txt", "a.qorel-tmp-0123456789abcdeg", "a.qorel-tmp-12", "b.tmp-1"};
  for (const char* name : users) write_bytes(folder / to_path(name), "the user's");

  // Just killed: the files may still be another process's writes under way.
  write_bytes(folder / to_path("第2章.txt"), "2");
  EXPECT_EQ(names_in(folder).size(), strays.size() + std::size(users) + 1);

  for (const std::string& name : strays)
    fs::last_write_time(folder / to_path(name),
                        fs::file_time_type::clock::now() - std::chrono::hours(1));
  write_bytes(folder / to_path("第3章.txt"), "3");
  std::vector<std::string> expected(std::begin(users), std::end(users));
  expected.insert(expected.end(), {"第2章.txt", "第3章.txt"});
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(names_in(folder), expected);
  fs::remove_all(folder);
}

TEST(AppendBytes, AFullDiskLeavesNoTornPiece) {
  const testing::scratch_folder scratch("append");
  const fs::path& folder = scratch.path();
  const fs::path book = folder / "b.txt";
  write_bytes(book, "chapter 1\n");
  {
    failing_files disk(failing_files::step::append, 0, failing_files::effect::full_disk, 4);
    EXPECT_THROW(append_bytes(book, "chapter 2 \xE4\xB8\xAD\xE6\x96\x87\n"), file_error);
  }
  EXPECT_EQ(read_file(book), "chapter 1\n");
  fs::remove_all(folder);
}

TEST(FileNames, LongTitlesAreCutOnACharacterBoundaryBeforeTheExtension) {
  const std::string title(100, 'a');
  std::string chinese;
  for (int i = 0; i < 100; ++i) chinese += "中";  // 300 bytes
  EXPECT_EQ(fit_file_name(title, ".txt"), title + ".txt");
  for (const char* extension : {".txt", ".upd", ".epub", ""}) {
    const std::string name = fit_file_name(chinese, extension);
    // Room is left for the suffixes the program adds later ("（未完成）", ".pending").
    EXPECT_LE(name.size() + derived_suffix_room, max_file_name_bytes) << extension;
    EXPECT_TRUE(name.ends_with(std::string("\xE2\x80\xA6") + extension)) << extension;
    EXPECT_EQ(name.substr(0, name.size() - 3 - std::string(extension).size()).size() % 3, 0u);
  }
  // The book and its record are cut alike, so the update finds the record by the book's name.
  const std::size_t stem_size = fit_file_name(chinese, ".txt").size() - 4;
  EXPECT_EQ(fit_file_name(chinese, ".txt").substr(0, stem_size),
            fit_file_name(chinese, ".upd").substr(0, stem_size));
  // A name of the longest length can still be replaced: the temporary name beside it fits too.
  const testing::scratch_folder scratch("long");
  const fs::path& folder = scratch.path();
  const fs::path longest = folder / to_path(fit_file_name(chinese, ".txt"));
  write_bytes(longest, "1");
  write_bytes(longest, "2");
  EXPECT_EQ(read_file(longest), "2");
  EXPECT_THROW(check_writable(folder / to_path(chinese + ".txt")), file_error);
  EXPECT_NO_THROW(check_writable(longest));
  fs::remove_all(folder);
}

}  // namespace
}  // namespace qorel
