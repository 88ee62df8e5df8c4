#pragma once
// The reader's words for a failure. The program's own failures already carry them in what();
// the standard library's (the file system, streams, memory) say theirs in English, and are put
// into Chinese here, in one place. A library's own words, which only help a developer, travel
// beside the reader's and are shown in the debug mode alone.

#include <exception>
#include <string>

namespace qorel {

// Mixed into a failure whose what() is the reader's words: the library's own, kept for the debug
// mode ("Couldn't connect to server", "Zlib error: data error").
struct library_words {
  std::string words;
};

// What happened, in Chinese, and where it helps what to do; never a library's English.
std::string failure_cause(const std::exception& failure);

// `failure_cause` followed by the library's own words in brackets, when there are any: the
// debug mode's form.
std::string failure_cause_in_detail(const std::exception& failure);

// The kind of failure in a few Chinese words ("网络请求失败", "文件读写失败"), for the details
// that a reader passes on to the developers.
std::string failure_kind(const std::exception& failure);

}  // namespace qorel
