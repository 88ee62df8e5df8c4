// The rules the readers of the table of modes rely on, for every row a mode may add.

#include "modes/mode_table.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "encoding/utf8.h"

namespace qorel {
namespace {

// The menu, the run state and config.json each find a mode by one of its keys: two rows sharing
// one would make one of them unreachable (or share a remembered folder).
TEST(ModeTable, CodesMenuInputsAndSaveKeysAreEachOnesOwn) {
  std::set<int> codes;
  std::set<std::string_view> inputs, save_keys;
  for (const download_mode& mode : download_modes()) {
    SCOPED_TRACE(std::string(mode.menu_line));
    EXPECT_TRUE(codes.insert(mode.code).second);
    EXPECT_TRUE(inputs.insert(mode.menu_input).second);
    EXPECT_TRUE(save_keys.insert(mode.save.key).second);
    EXPECT_EQ(find_mode(mode.code), &mode);
    // The menu orders its items by number and shows the number the user types.
    EXPECT_TRUE(is_decimal_digits(mode.menu_input) && !mode.menu_input.starts_with('0'));
    EXPECT_TRUE(mode.menu_line.starts_with(std::string(mode.menu_input) + ". "));
    EXPECT_EQ(mode.save.kind == save_kind::file, mode.save.extension.starts_with('.'));
  }
  EXPECT_EQ(find_mode(-1), nullptr);
}

// `--format NAME` runs one mode, and a report's format leads back to it.
TEST(ModeTable, TheCommandLineRunsOneModePerFormat) {
  std::set<std::string_view> formats;
  for (const download_mode& mode : download_modes()) {
    if (!mode.on_command_line) continue;
    EXPECT_TRUE(formats.insert(mode.format.name).second) << mode.format.name;
    EXPECT_EQ(command_line_mode(mode.format), &mode);
    EXPECT_EQ(command_line_mode_named(mode.format.name), &mode);
  }
  EXPECT_EQ(command_line_mode(book_format::unknown), nullptr);
  EXPECT_EQ(command_line_mode_named(""), nullptr);
  EXPECT_EQ(command_line_mode_named("pdf"), nullptr);
}

}  // namespace
}  // namespace qorel
