// The safe replace behind every file the program rewrites (book, update record, config.json,
// eula.txt, EPUB): whichever step fails (the write, the flush or the rename), the old file
// stays as it was and no temporary file is left beside it.

#include <gtest/gtest.h>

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

TEST(SafeReplace, FailureNamesItsCause) {
  const testing::scratch_folder scratch("cause");
  const fs::path& folder = scratch.path();
  try {
    write_bytes(folder / "missing" / "x.txt", "x");
    ADD_FAILURE() << "no failure";
  } catch (const file_error& failure) {
    EXPECT_NE(std::string(failure.what()).find("（文件夹不存在）"), std::string::npos)
        << failure.what();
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
