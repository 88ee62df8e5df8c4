// The folder of the running executable: where the Windows package keeps the assets.

#include <gtest/gtest.h>

#include "platform/files.h"

namespace qorel {
namespace {

TEST(ExecutableFolder, IsTheFolderTheTestsWereBuiltInto) {
  const fs::path folder = executable_folder();
  ASSERT_FALSE(folder.empty());
  // The testbed is built beside the tests.
  EXPECT_TRUE(fs::equivalent(folder, to_path(QOREL_TESTBED_PATH).parent_path()))
      << path_string(folder);
}

}  // namespace
}  // namespace qorel
