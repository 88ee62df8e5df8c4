// The command line a child is started with gives it back each argument unchanged, however it is
// made of spaces, quotes and backslashes.

#include "child_process.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <shellapi.h>

#include <string>
#include <vector>

namespace qorel::testing {
namespace {

TEST(ChildCommandLine, EveryArgumentComesBackUnchanged) {
  const std::vector<std::vector<std::string>> cases = {
      {"update", "plain"},
      {"with space", "tab\there"},
      {""},
      {"say \"hi\"", "\""},
      {"C:\\folder with space\\", "C:\\folder\\"},
      {"back\\\\\"slash", "a\\\\b", "\\\\"},
      {"生成之书9301.txt", "D:\\书 架\\生成之书.txt"},
      {"--output", "name\"", "last\\"},
  };
  const fs::path program = to_path("C:\\Program Files\\qorel\\qorel_testbed.exe");
  for (const std::vector<std::string>& arguments : cases) {
    const std::wstring line = command_line(program, arguments);
    int count = 0;
    wchar_t** parsed = CommandLineToArgvW(line.c_str(), &count);
    ASSERT_NE(parsed, nullptr);
    std::vector<std::string> got;
    for (int i = 1; i < count; ++i) got.push_back(path_string(fs::path(parsed[i])));
    EXPECT_EQ(path_string(fs::path(parsed[0])), path_string(program));
    LocalFree(parsed);
    EXPECT_EQ(got, arguments) << path_string(fs::path(line));
  }
}

}  // namespace
}  // namespace qorel::testing
#endif
