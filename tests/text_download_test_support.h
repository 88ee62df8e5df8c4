#pragma once
// A fixture for the text download modes: the fake site, a scripted console and dialogs, and a
// fresh working folder (with a data folder inside) that is the current folder during the test.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "encoding/lines.h"
#include "fake_site.h"
#include "modes/download_request.h"
#include "platform/files.h"
#include "scratch_folder.h"
#include "scripted_dialogs.h"
#include "site/text_preamble.h"

namespace qorel::testing {

class text_download_test : public site_test {
 protected:
  text_download_test() : work(working_folder_.path()), data(work / "data") {
    fs::create_directories(data);
    config = data / "config.json";
  }

  // Lines of a text without their line breaks (CR LF or LF, as the platform writes them); a last
  // line without a break counts too.
  static std::vector<std::string> lines_of(const std::string& text) {
    const auto lines = split_lines(text);
    return {lines.begin(), lines.end()};
  }

  static std::string preamble_of(const fake_book& book) {
    return text_preamble(book.title, book.info, book.intro);
  }

  // The plain text of a chapter whose article is "<p>A</p><p>B</p>": "\nA\nB".
  static std::string two_paragraphs(const std::string& a, const std::string& b) {
    return "\n" + a + "\n" + b;
  }

  // The block a text book holds for a chapter of `generated_book`, numbered from 1.
  static std::string generated_block(int number) {
    const std::string title = "第" + std::to_string(number) + "章 无题";
    return "\n\n\n" + title + "\n" +
           two_paragraphs(title, "这是第" + std::to_string(number) + "章。");
  }

  // The program's folders inside the working folder, the chapter store on, as for a user.
  program_folders folders() const { return {data, config, data / "chapters"}; }

  // A download of the book at `url` from the dialogue; `path_choice` 1 picks the location.
  download_request request_for(const std::string& url, const std::string& encoding = "utf-8",
                               std::optional<std::string> agent = "test-agent/1.0",
                               const std::string& start_id = "0", int path_choice = 0) const {
    download_request request;
    request.book = book_ref_for_url(url, site_endpoints);
    request.site = site_endpoints;
    request.encoding = encoding;
    request.user_agent = std::move(agent);
    request.start_chapter_id = start_id;
    if (path_choice == 1) request.save = ask_location{};
    return request;
  }

  std::string file(const fs::path& path) const { return read_file(path); }
  bool exists(const fs::path& path) const { return fs::exists(path); }

  // Declared before the paths below, which are made from it.
 private:
  scratch_working_folder working_folder_;

 protected:
  fs::path work;
  fs::path data;
  fs::path config;
  scripted_dialogs dialogs;
};

}  // namespace qorel::testing
