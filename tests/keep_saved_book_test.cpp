// A download into the place of a saved book never replaces it with a book that lacks some of its
// chapters: the real program (qorel_testbed) on the command line against the fake site.

#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "encoding/lines.h"
#include "fake_site.h"
#include "piped_run.h"
#include "platform/files.h"
#include "terminal_run.h"
#include "test_system.h"
#include "testbed_fixture.h"
#include "zip_contents.h"

namespace qorel {
namespace {

using nlohmann::json;
using testing::api_fault;
using testing::generated_book;

constexpr const char* book_id = "7300";
// Chapter ids run on from here, so chapter n of a generated book has the id 9300 + n: `--from
// 9303` starts at chapter 3, and a sixth chapter has the id 9306.
constexpr long first_chapter = 9301;
const std::string title = "生成之书7300";

// The line breaks around the heading are part of what is searched for, so a chapter number within
// running text does not count as a chapter.
std::string heading(int number) { return "\n\n\n第" + std::to_string(number) + "章 无题\n"; }

// The chapter numbers whose heading the text book holds, of the first `up_to`.
std::vector<int> text_chapters(const std::string& book, int up_to) {
  std::vector<int> numbers;
  // Numbers are collected in rising order wherever the headings stand in the file, so the result
  // shows which chapters are present but not their order.
  for (int n = 1; n <= up_to; ++n)
    if (book.find(heading(n)) != std::string::npos) numbers.push_back(n);
  return numbers;
}

// The chapter pages of the EPUB book at `path`.
std::size_t epub_pages(const fs::path& path) {
  // Goes by entry names alone, so it tells how many chapter pages an EPUB holds and not which
  // chapters they are.
  std::size_t pages = 0;
  for (const testing::zip_entry& entry : testing::read_zip(path_string(path)))
    if (entry.name.find("chapter_") != std::string::npos) ++pages;
  return pages;
}

// Every chapter of a book of `count` chapters fails its three attempts.
void fail_every_chapter(testing::fake_site& site, int count) {
  for (int i = 0; i < count; ++i)
    site.script_chapter(std::to_string(first_chapter + i),
                        {api_fault::no_data, api_fault::no_data, api_fault::no_data});
}

class KeepSavedBook : public testing::testbed_fixture {
 protected:
  KeepSavedBook() : testbed_fixture("keep-book") {}

  void SetUp() override {
    QOREL_SKIP_ON_WINDOWS("the runs need fork and POSIX pipes");
    site.add_book(generated_book(book_id, 5, first_chapter));
    testing::accept_agreement(site, home_);
  }

  testing::piped_result run(const std::vector<std::string>& command) const {
    return run_testbed(command);
  }

  fs::path data() const { return home_ / "qorel_data"; }
  // The update records in the data folder, by name.
  std::set<std::string> records() const {
    // The directory iterator throws when the data folder is missing, so the folder must be there
    // before this is called.
    std::set<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(data()))
      if (entry.path().extension() == ".upd") names.insert(path_string(entry.path().filename()));
    return names;
  }
};

// A second download of a saved book of five chapters, after `change` on the site.
struct second_download {
  const char* what;
  bool epub;
  // Empty when the site stays as it was; the loop tests for that first, as calling an empty
  // std::function throws.
  std::function<void(testing::fake_site&)> change;
  std::vector<std::string> options;
  const char* beside_mark;  // nullptr: the saved book is replaced
  const char* status;
  int exit_status;
  std::vector<int> chapters;  // the chapters the new book holds
};

// Each case downloads the five chapters, keeps the bytes of the result, changes the site and runs
// the same command again. A result that lacks saved chapters must land in a file with a marked
// name; one that holds them all must replace the saved book.
TEST_F(KeepSavedBook, ABookLackingChaptersOfTheSavedOneGoesBesideIt) {
  const std::vector<second_download> cases = {
      {"text from a later chapter",
       false,
       {},
       {"--from", "9303"},
       "（第3章起）",
       "complete",
       0,
       {3, 4, 5}},
      {"text, the site lists fewer chapters",
       false,
       [](testing::fake_site& s) { s.replace_book(generated_book(book_id, 3, first_chapter)); },
       {},
       "（共3章）",
       "complete",
       0,
       {1, 2, 3}},
      {"text, every chapter fails",
       false,
       [](testing::fake_site& s) { fail_every_chapter(s, 5); },
       {},
       "（未完成）",
       "partial",
       3,
       {}},
      {"text, a chapter fails",
       false,
       [](testing::fake_site& s) {
         // Chapter 2 uses up its three attempts, which leaves chapters 1, 3, 4 and 5, the status
         // "partial" and the exit status 3.
         s.script_chapter("9302", {api_fault::no_data, api_fault::no_data, api_fault::no_data});
       },
       {},
       "（未完成）",
       "partial",
       3,
       {1, 3, 4, 5}},
      {"text, the whole book again with one chapter more",
       false,
       [](testing::fake_site& s) { s.replace_book(generated_book(book_id, 6, first_chapter)); },
       {},
       nullptr,
       "complete",
       0,
       {1, 2, 3, 4, 5, 6}},
      {"epub, the site lists fewer chapters",
       true,
       [](testing::fake_site& s) { s.replace_book(generated_book(book_id, 3, first_chapter)); },
       {},
       "（共3章）",
       "complete",
       0,
       {1, 2, 3}},
      {"epub, every chapter fails",
       true,
       [](testing::fake_site& s) { fail_every_chapter(s, 5); },
       {},
       "（未完成）",
       "partial",
       3,
       {}},
      {"epub, the whole book again with one chapter more",
       true,
       [](testing::fake_site& s) { s.replace_book(generated_book(book_id, 6, first_chapter)); },
       {},
       nullptr,
       "complete",
       0,
       {1, 2, 3, 4, 5, 6}},
  };
  for (const second_download& c : cases) {
    SCOPED_TRACE(c.what);
    // One fake site serves all the cases, so the book of five chapters is put back after the
    // change of the case before.
    site.replace_book(generated_book(book_id, 5, first_chapter));
    const std::string extension = c.epub ? ".epub" : ".txt";
    const fs::path saved = in_work(title + extension);
    fs::remove(saved);
    // A text case leaves a record behind, while the EPUB cases expect no record at all. Removing a
    // file that is not there is no error, which the first case relies on.
    fs::remove(data() / to_path(title + ".upd"));
    std::vector<std::string> format = {"download", book_id};
    if (c.epub) format.insert(format.end(), {"--format", "epub"});
    ASSERT_EQ(run(format).status, 0);
    const std::string saved_bytes = read_file(saved);
    const fs::path record = data() / to_path(title + ".upd");
    const std::string record_bytes = c.epub ? "" : read_file(record);

    if (c.change) c.change(site);
    std::vector<std::string> again = format;
    again.insert(again.end(), c.options.begin(), c.options.end());
    const testing::piped_result r = run(again);
    EXPECT_EQ(r.status, c.exit_status) << r.err;
    // Parsing the whole output as one value also checks that the run printed a single JSON line: a
    // second one would make the parse throw.
    const json line = json::parse(r.out);
    EXPECT_EQ(line["status"], c.status);

    std::string beside_name = title;
    // The mark goes between title and extension, as in 生成之书7300（共3章）.txt.
    if (c.beside_mark) beside_name.append(c.beside_mark).append(extension);
    const fs::path written = c.beside_mark ? in_work(beside_name) : saved;
    ASSERT_TRUE(fs::exists(written)) << r.err;
    EXPECT_EQ(line["file"], absolute(written));
    if (c.epub) {
      EXPECT_EQ(epub_pages(written), c.chapters.size());
    } else {
      // Six is the highest chapter number in any case, so a sixth chapter in a book that should
      // lack it would show too.
      EXPECT_EQ(text_chapters(read_file(written), 6), c.chapters);
    }
    if (c.beside_mark) {
      // The saved book and its record byte for byte; the new book has no record of its own.
      EXPECT_EQ(read_file(saved), saved_bytes);
      if (!c.epub) EXPECT_EQ(read_file(record), record_bytes);
      EXPECT_EQ(records(),
                c.epub ? std::set<std::string>{} : std::set<std::string>{title + ".upd"});
      const std::string where =
          path_string(written.filename()) + (c.epub ? "。" : "，它没有更新记录，无法更新。");
      EXPECT_NE(r.err.find("原有的 "), std::string::npos) << r.err;
      EXPECT_NE(r.err.find("已另存为 "), std::string::npos) << r.err;
      EXPECT_NE(r.err.find(where), std::string::npos) << r.err;
      // Both text cases with failing chapters write to the same marked name. A file left by the
      // first would let the second pass the check that its file exists without having written it.
      fs::remove(written);
    } else {
      EXPECT_NE(read_file(saved), saved_bytes);
      // The third line of the record is the id of the last chapter: 9301 + 5 = 9306 for six
      // chapters.
      if (!c.epub) EXPECT_EQ(split_lines(read_file(record)).at(2), "9306");
      EXPECT_EQ(r.err.find("已另存为"), std::string::npos) << r.err;
    }
  }
}

}  // namespace
}  // namespace qorel
