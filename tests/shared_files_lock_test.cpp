// The data folder's shared files (config.json, eula.txt) are read, changed and written back by
// one run at a time: a second run's change waits for the first one's, so neither is lost.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>

#include "modes/book_lock.h"
#include "modes/path_config.h"
#include "shell/agreement.h"
#include "shell/run_state.h"
#include "shell_test_support.h"
#include "test_time_http.h"

namespace qorel {
namespace {

// Runs `meanwhile` once, when the first write of `target` is about to replace it: its writer has
// read and changed the file and holds the shared files, as a first run would at that moment.
class write_interrupted_by : public file_doorway {
 public:
  write_interrupted_by(fs::path target, std::function<void()> meanwhile)
      : target_(std::move(target)), meanwhile_(std::move(meanwhile)), scope_(*this) {}

  void rename(const fs::path& from, const fs::path& to) override {
    if (meanwhile_ && to.filename() == target_.filename()) std::exchange(meanwhile_, {})();
    file_doorway::rename(from, to);
  }

 private:
  fs::path target_;
  std::function<void()> meanwhile_;
  file_doorway_scope scope_;
};

class SharedFiles : public ::testing::Test {
 protected:
  static std::optional<std::string> remembered(std::string_view mode) {
    return remembered_folder(process().config_path, mode);
  }

  testing::fresh_home home_;
};

TEST_F(SharedFiles, ASecondRunRememberingAFolderMeanwhileIsRefusedRatherThanLosingTheFirst) {
  const testing::test_time_http no_waits({.pause_scale = 0.0});
  remember_folder(process().config_path, "chapter", "/章节");
  bool refused = false;
  {
    write_interrupted_by first_run(process().config_path, [&] {
      try {
        remember_folder(process().config_path, "epub", "/电子书");
      } catch (const file_error& failure) {
        refused = true;
        EXPECT_EQ(std::string(failure.what()),
                  path_string(process().config_path) + " 正在被另一个程序使用，请稍后再试");
      }
    });
    remember_folder(process().config_path, "txt", "/文本");
  }
  EXPECT_TRUE(refused) << "the second run wrote while the first one had read but not written";
  EXPECT_EQ(remembered("txt"), "/文本");
  EXPECT_EQ(remembered("chapter"), "/章节");
  EXPECT_EQ(remembered("epub"), std::nullopt);
  // Once the first run is done, the second one's change goes in beside it.
  remember_folder(process().config_path, "epub", "/电子书");
  EXPECT_EQ(remembered("txt"), "/文本");
  EXPECT_EQ(remembered("epub"), "/电子书");
}

TEST_F(SharedFiles, TwoRunsRememberingFoldersAtOnceKeepBoth) {
  // Real waits: the second run waits for the first one's write, then changes what it wrote.
  std::thread second_run;
  std::string second_failure;
  {
    write_interrupted_by first_run(process().config_path, [&] {
      second_run = std::thread([&] {
        try {
          remember_folder(process().config_path, "epub", "/电子书");
        } catch (const std::exception& failure) {
          second_failure = failure.what();
        }
      });
    });
    remember_folder(process().config_path, "txt", "/文本");
    ASSERT_TRUE(second_run.joinable());
    second_run.join();
  }
  EXPECT_EQ(second_failure, "");
  EXPECT_EQ(remembered("txt"), "/文本");
  EXPECT_EQ(remembered("epub"), "/电子书");
}

TEST_F(SharedFiles, EachSharedFileWaitsForAnotherRunsChangeOfEither) {
  const testing::test_time_http no_waits({.pause_scale = 0.0});
  const struct {
    const char* file;
    std::function<void()> change;
    fs::path path;
  } cases[] = {
      {"config.json", [] { remember_folder(process().config_path, "txt", "/文本"); },
       process().config_path},
      {"eula.txt", [] { write_agreement_record("yes", "2024-05-01"); }, process().eula_path},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    {
      // Another run is changing one of the shared files (whichever: they share one lock).
      const shared_file_hold other_run = hold_shared_file(process().eula_path);
      ASSERT_TRUE(other_run.lock);
      EXPECT_THROW(c.change(), file_error);
      EXPECT_FALSE(fs::exists(c.path));
    }
    c.change();
    EXPECT_TRUE(fs::exists(c.path));
  }
}

}  // namespace
}  // namespace qorel
