#pragma once
// The fixture of the tests that run the testbed on the command line against a fake site: the
// site, a home and a working folder of the test's own, the run of a command and what its JSON
// line says of a failure.

#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "fake_site.h"
#include "piped_run.h"
#include "terminal_run.h"

namespace qorel::testing {

class testbed_fixture : public ::testing::Test {
 protected:
  // `label` names the scratch folders.
  explicit testbed_fixture(const std::string& label) : folders_(label) {}

  // The testbed with `arguments`, then `command`, in the fixture's home and working folder;
  // with `interrupt_when`, Ctrl+C once it holds for the standard error so far.
  piped_result run_testbed_with(
      std::vector<std::string> arguments, const std::vector<std::string>& command,
      const std::function<bool(const std::string&)>& interrupt_when = {}) const {
    arguments.insert(arguments.end(), command.begin(), command.end());
    piped_result result = piped_run(QOREL_TESTBED_PATH, arguments, home_, work_, interrupt_when);
    EXPECT_TRUE(result.started);
    return result;
  }

  // The testbed pointed at the site without pauses before chapter requests, with `options`,
  // then `command`.
  piped_result run_testbed(
      const std::vector<std::string>& command, const std::vector<std::string>& options = {},
      const std::function<bool(const std::string&)>& interrupt_when = {}) const {
    std::vector<std::string> arguments = unpaused_testbed_options(site);
    arguments.insert(arguments.end(), options.begin(), options.end());
    return run_testbed_with(std::move(arguments), command, interrupt_when);
  }

  // `name` (UTF-8, "/" between folders) in the working folder, in the data folder.
  fs::path in_work(std::string_view name) const { return work_ / to_path(name); }
  fs::path in_data(std::string_view name) const { return home_ / "qorel_data" / to_path(name); }
  // `path` as the JSON lines name it.
  static std::string absolute(const fs::path& path) { return printed_path(path); }

  // The one JSON line of a run that failed with status 1; an empty object when there is not
  // exactly one.
  static nlohmann::json failed_line(const piped_result& r) {
    EXPECT_EQ(r.status, 1) << r.err;
    std::vector<nlohmann::json> lines = json_lines(r.out);
    EXPECT_EQ(lines.size(), 1u) << r.out;
    if (lines.size() != 1) return nlohmann::json::object();
    EXPECT_EQ(lines[0]["status"], "failed") << r.out;
    return lines[0];
  }
  // Its "error"; empty when it has none.
  static std::string failed_error(const piped_result& r) {
    nlohmann::json line = failed_line(r);
    const nlohmann::json& error = line["error"];
    EXPECT_TRUE(error.is_string()) << r.out;
    return error.is_string() ? error.get<std::string>() : std::string();
  }

  fake_site site;

 private:
  program_folders folders_;

 protected:
  const fs::path& home_ = folders_.home;
  const fs::path& work_ = folders_.work;
};

}  // namespace qorel::testing
