// Every way the book page can fail, for every mode that reads it: the five downloads, the text
// and the EPUB update, and the command line. Each mode says what failed in its own words, asks
// for no chapter, and leaves every file on disk as it was.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "formats/update_record.h"
#include "modes/qorel_batch.h"
#include "modes/qorel_chapter.h"
#include "modes/qorel_debug.h"
#include "modes/qorel_epub.h"
#include "modes/qorel_normal.h"
#include "piped_run.h"
#include "platform/console.h"
#include "qorel_epub_test_support.h"
#include "shell/command_line.h"
#include "terminal_run.h"
#include "test_system.h"
#include "update/update_book.h"

namespace qorel {
namespace {

using namespace testing;

enum class page_fault {
  time_out,         // the page never comes
  missing_element,  // a page without the book's title
  error_status,     // the site's error page, status 404
  unreachable,      // nothing listens at the site's address
};

const std::map<page_fault, const char*> fault_names = {
    {page_fault::time_out, "time-out"},
    {page_fault::missing_element, "missing element"},
    {page_fault::error_status, "HTTP error status"},
    {page_fault::unreachable, "site unreachable"},
};

using disk_state = std::map<std::string, std::string>;

// Every file and folder below the `roots` but the assets and the lock files, with the bytes of
// each file.
disk_state files_below(const std::vector<fs::path>& roots) {
  disk_state files;
  for (const fs::path& root : roots) {
    for (auto entry = fs::recursive_directory_iterator(root);
         entry != fs::recursive_directory_iterator(); ++entry) {
      // The lock files are the program's own, empty and kept for the system's locks.
      const std::string name = path_string(fs::relative(entry->path(), root));
      if (name == "assets" || name == "locks") {
        entry.disable_recursion_pending();
        continue;
      }
      files[path_string(entry->path())] =
          entry->is_regular_file() ? read_file(entry->path()) : "(folder)";
    }
  }
  return files;
}

// The names of what was added, removed or changed from `before` to `after`.
std::vector<std::string> changes(const disk_state& before, const disk_state& after) {
  std::vector<std::string> names;
  for (const auto& [name, bytes] : before) {
    const auto now = after.find(name);
    if (now == after.end())
      names.push_back("removed " + name);
    else if (now->second != bytes)
      names.push_back("changed " + name);
  }
  for (const auto& [name, bytes] : after)
    if (!before.contains(name)) names.push_back("added " + name);
  return names;
}

// The sample book as the site serves it when its page fails by `fault` (the site itself gone:
// as it was).
fake_book sample_book_with(page_fault fault) {
  fake_book book = sample_book();
  book.page_stalls = fault == page_fault::time_out;
  if (fault == page_fault::missing_element) book.dropped = {page_element::title};
  if (fault == page_fault::error_status) {
    book.page_status = 404;
    book.dropped = {page_element::title,  page_element::info,    page_element::abstract,
                    page_element::author, page_element::ld_json, page_element::directory};
  }
  return book;
}

// The lines of `text` without colour codes and line ends.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (text[at] == '\x1b') {
      at = text.find('m', at);
      if (at == std::string::npos) break;
    } else if (text[at] == '\n') {
      lines.push_back(line);
      line.clear();
    } else if (text[at] != '\r') {
      line += text[at];
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

// The lines of console output `raw` printed in red, without colour codes.
std::vector<std::string> red_lines(const std::string& raw) {
  const std::string red(sgr_start(colour::red));
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < raw.size()) {
    std::size_t end = raw.find('\n', start);
    if (end == std::string::npos) end = raw.size();
    const std::string line = raw.substr(start, end - start);
    if (line.starts_with(red)) lines.push_back(lines_of(line).at(0));
    start = end + 1;
  }
  return lines;
}

// Whether `lines` are the `expected` ones; one ending in "：" matches a line that begins with it,
// one ending in "…" a line that begins with what stands before it.
bool lines_match(const std::vector<std::string>& lines, const std::vector<std::string>& expected) {
  if (lines.size() != expected.size()) return false;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const bool elided = expected[i].ends_with("…");
    const bool prefix = elided || expected[i].ends_with("：");
    const std::string_view start =
        elided ? std::string_view(expected[i])
                     .substr(0, expected[i].size() - std::string_view("…").size())
               : std::string_view(expected[i]);
    if (prefix ? !lines[i].starts_with(start) : lines[i] != expected[i]) return false;
  }
  return true;
}

class PageFailures : public epub_folder_test {
 protected:
  PageFailures() { accept_agreement(site, cli_home.path()); }

  // A download of the sample book from the page under `origin`.
  download_request request_at(const std::string& origin) const {
    download_request request;
    request.book = {"7001", origin + "/page/7001"};
    request.user_agent = "test-agent";
    request.site = site_endpoints;
    return request;
  }

  // The sample book as a text book with its record naming the page under `origin`.
  fs::path text_book_from(const std::string& origin) {
    qorel_n(request_at(site.origin()), folders());
    fs::path book = folder / "测试之书.txt";
    write_update_record(data() / to_path("测试之书.upd"), origin + "/page/7001", "8013", "utf-8",
                        book);
    return book;
  }

  // The program on the command line, its messages and its one JSON line.
  std::string command_line_download(const std::string& origin) {
    std::vector<std::string> arguments = unpaused_testbed_options(site);
    arguments.insert(arguments.end(),
                     {"--site-origin", origin, "--timeout-scale", "0.05", "download", "7001"});
    const piped_result r = piped_run(QOREL_TESTBED_PATH, arguments, cli_home.path(), folder.path());
    EXPECT_EQ(r.status, exit_failed) << r.err;
    const std::vector<nlohmann::json> lines = json_lines(r.out);
    EXPECT_EQ(lines.size(), 1u) << r.out;
    if (lines.size() == 1) EXPECT_EQ(lines[0]["status"], "failed") << r.out;
    return r.err;
  }

  // What is on disk in the working folder, the data folder and the command line's home.
  disk_state disk() const { return files_below({folder.path(), data(), cli_home.path()}); }

  scratch_folder cli_home{"page-failures-home"};
};

TEST_F(PageFailures, EveryModeSaysWhatFailedAndLeavesTheDiskAsItWas) {
  const std::string time_out = "连接超时，请检查网络连接是否正常。";
  const std::string not_found = "获取详情失败：该小说不存在或禁止网页阅读！（或网络连接异常）";
  const std::string gone = "该小说已不存在或禁止网页阅读！（或网络连接异常）";
  // The cause (which server refused, what to do) follows.
  const std::string refused = "无法连接到小说网站：服务器 …";
  const std::string skipped = "跳过此书籍";
  const std::string failed = "更新失败";
  using messages = std::map<page_fault, std::vector<std::string>>;
  const messages download_says = {{page_fault::time_out, {time_out}},
                                  {page_fault::missing_element, {not_found}},
                                  {page_fault::error_status, {not_found}},
                                  {page_fault::unreachable, {refused}}};
  const messages update_says = {{page_fault::time_out, {time_out, failed}},
                                {page_fault::missing_element, {gone, failed}},
                                {page_fault::error_status, {gone, failed}},
                                {page_fault::unreachable, {refused, failed}}};
  struct mode_row {
    const char* name;
    // Makes what the mode starts from while the site is well; the book it works on.
    std::function<fs::path(const std::string& origin)> prepare;
    // Runs the mode against the site at `origin`; what it printed, when not on the console.
    std::function<std::optional<std::string>(const std::string& origin, const fs::path& book)> run;
    // The lines it prints in red, or on the command line all it prints; a line ending in "："
    // stands for its beginning, the cause follows.
    messages says;
    bool prints_nothing_else = false;
    bool command_line = false;
  };
  const auto nothing = [](const std::string&) { return fs::path(); };
  const auto on_console = [] { return std::optional<std::string>(); };
  const mode_row modes[] = {
      {"whole-book text", nothing,
       [&](const std::string& origin, const fs::path&) {
         qorel_n(request_at(origin), folders());
         return on_console();
       },
       download_says, true},
      {"batch",
       [&](const std::string&) {
         write_bytes(folder / "urls.txt", "7001\n");
         fs::create_directories(folder / "output");  // as an earlier batch left it
         return fs::path();
       },
       [&](const std::string&, const fs::path&) {
         download_request batch;
         batch.site = site_endpoints;
         qorel_b(batch, folders());
         return on_console();
       },
       {{page_fault::time_out, {time_out, skipped}},
        {page_fault::missing_element, {not_found, skipped}},
        {page_fault::error_status, {not_found, skipped}},
        {page_fault::unreachable, {"发生错误：服务器 …"}}}},
      {"one file per chapter", nothing,
       [&](const std::string& origin, const fs::path&) {
         qorel_c(request_at(origin), folders());
         return on_console();
       },
       download_says, true},
      {"debug", nothing,
       [&](const std::string& origin, const fs::path&) {
         qorel_d(request_at(origin), folders());
         return on_console();
       },
       download_says, true},
      {"EPUB",
       nothing,
       [&](const std::string& origin, const fs::path&) {
         qorel_epub(request_at(origin), folders());
         return on_console();
       },
       {{page_fault::time_out, {time_out}},
        {page_fault::missing_element, {not_found}},
        {page_fault::error_status, {not_found}},
        {page_fault::unreachable, {not_found, "服务器 …"}}},
       true},
      {"text update", [&](const std::string& origin) { return text_book_from(origin); },
       [&](const std::string&, const fs::path& book) {
         update_book_at(book, book_format::text, update_from_menu());
         return on_console();
       },
       update_says},
      {"EPUB update", [&](const std::string&) { return to_path(download("7001", "测试之书")); },
       [&](const std::string&, const fs::path& book) {
         update_book_at(book, book_format::epub, update_from_menu());
         return on_console();
       },
       update_says},
      {"command line", nothing,
       [&](const std::string& origin, const fs::path&) {
         return std::optional<std::string>(command_line_download(origin));
       },
       download_says, true, true},
  };

  for (const mode_row& mode : modes) {
    if (mode.command_line && on_windows) continue;  // the runs need fork and POSIX pipes
    for (const auto& [fault, fault_name] : fault_names) {
      SCOPED_TRACE(std::string(mode.name) + ", " + fault_name);
      site.replace_book(sample_book());
      std::optional<fake_site> unreachable;
      std::string origin = site.origin();
      if (fault == page_fault::unreachable) {
        unreachable.emplace();
        origin = unreachable->origin();
      }
      const fs::path book = mode.prepare(origin);
      site.replace_book(sample_book_with(fault));
      // The endpoints name the stopped site, for the modes that make the page's address.
      const endpoints well = site_endpoints;
      if (unreachable) {
        site_endpoints = unreachable->endpoint_settings();
        unreachable.reset();
      }

      const disk_state before = disk();
      const std::size_t chapter_requests = site.requests_to(fake_site::chapter_api_path).size();
      const std::size_t printed = console.raw().size();
      const std::optional<std::string> elsewhere = mode.run(origin, book);
      site_endpoints = well;
      const std::string said = elsewhere.value_or(console.raw().substr(printed));
      const std::vector<std::string> lines = mode.command_line ? lines_of(said) : red_lines(said);
      const std::vector<std::string>& expected = mode.says.at(fault);
      EXPECT_TRUE(lines_match(lines, expected)) << said;
      if (mode.prints_nothing_else) EXPECT_EQ(lines_of(said).size(), expected.size()) << said;
      EXPECT_EQ(site.requests_to(fake_site::chapter_api_path).size(), chapter_requests);
      EXPECT_EQ(changes(before, disk()), std::vector<std::string>{});
    }
  }
}

}  // namespace
}  // namespace qorel
