#pragma once
// The one-file-per-chapter book whose chapter titles map to fewer file names than it has
// chapters (repeated titles, "/" and its full-width form, a chapter called 简介), with the file
// each chapter must get, for the tests of the mode in-process and through the real program.

#include <algorithm>
#include <string>
#include <vector>

#include "fake_site.h"
#include "platform/files.h"
#include "site/text_helpers.h"

namespace qorel::testing {

struct colliding_chapters {
  fake_book book;                     // id "7100", eight chapters
  std::vector<std::string> files;     // each chapter's file name, in directory order
  std::vector<std::string> contents;  // what each of those files holds

  // The names the book's folder holds: every chapter file and 简介.txt, in byte order.
  std::vector<std::string> folder_names() const {
    std::vector<std::string> names = files;
    names.emplace_back("简介.txt");
    std::sort(names.begin(), names.end());
    return names;
  }
};

inline colliding_chapters colliding_chapters_book() {
  const std::vector<std::string> titles = {"请假条", "a/b",      "简介",     "请假条",
                                           "a／b",   "上架感言", "上架感言", "请假条"};
  colliding_chapters c{generated_book("7100", 8, 9001),
                       {"请假条.txt", "a／b.txt", "简介 (2).txt", "请假条 (2).txt", "a／b (2).txt",
                        "上架感言.txt", "上架感言 (2).txt", "请假条 (3).txt"},
                       {}};
  for (std::size_t i = 0; i < titles.size(); ++i) {
    const std::string text = "正文" + std::to_string(i + 1);
    c.book.volumes[0].chapters[i].title = titles[i];
    c.book.volumes[0].chapters[i].article = "<p>" + text + "</p>";
    c.contents.push_back(rename(titles[i]) + "\n\n" + text);
  }
  return c;
}

}  // namespace qorel::testing
