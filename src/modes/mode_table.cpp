/*
 * Holds the fixed table of download modes and the lookups over it by code, by format and by format
 * name. Each row carries a function pointer of one common type, and small adapters bring the
 * differing results of the modes' operations into a `mode_outcome`. The table is constant, so the
 * pointers and the span handed out stay valid for the whole run.
 */
#include "modes/mode_table.h"

#include <array>
#include <stdexcept>

#include "modes/qorel_batch.h"
#include "modes/qorel_chapter.h"
#include "modes/qorel_debug.h"
#include "modes/qorel_epub.h"
#include "modes/qorel_normal.h"

namespace qorel {
namespace {

// The entry of a mode whose operation returns its book's report.
template <book_report (*download)(const download_request&, const program_folders&)>
mode_outcome reported(const download_request& request, const program_folders& folders) {
  // The operation is a template argument, so each instance is a plain function that fits
  // `mode_entry`. No retry text means the dialogue need not ask again.
  return {download(request, folders), std::nullopt};
}

mode_outcome debug_entry(const download_request& request, const program_folders& folders) {
  // The outcome carries neither a filled report nor a retry text.
  qorel_d(request, folders);
  return {};
}

mode_outcome batch_entry(const download_request& request, const program_folders& folders) {
  // The report stays empty; what the batch run returns becomes the retry text.
  return {{}, qorel_b(request, folders)};
}

// Fields left out keep their defaults, so batch and debug have `on_command_line` false. The array
// size must grow with each new row: too small does not compile, too large leaves a blank row with
// the code `mode_normal` and a null entry.
constexpr std::array<download_mode, 5> modes{{
    {.code = mode_normal,
     .menu_input = "1",
     .menu_line = "1. 进入正常模式",
     .entry_message = "您已进入正常下载模式：",
     .format = book_format::text,
     .on_command_line = true,
     .save = {"normal", save_kind::file, ".txt"},
     .questions = {.asks_encoding = true},
     .entry = reported<qorel_n>},
    {.code = mode_batch,
     .menu_input = "2",
     .menu_line = "2. 进入自动批量模式",
     .entry_message = "您已进入自动批量下载模式:",
     .format = book_format::text,
     .save = {"batch", save_kind::folder, ""},
     .questions = {.takes_list_file = true,
                   .asks_encoding = true,
                   .output_folder = true,
                   .picks_folder = true},
     .entry = batch_entry},
    {.code = mode_chapter,
     .menu_input = "3",
     .menu_line = "3. 进入分章保存模式",
     .entry_message = "您已进入分章保存模式:",
     .format = book_format::chapters,
     .on_command_line = true,
     .save = {"chapter", save_kind::folder, ""},
     .questions = {.asks_encoding = true, .output_folder = true},
     .entry = reported<qorel_c>},
    {.code = mode_debug,
     .menu_input = "4",
     .menu_line = "4. 进入Debug模式",
     .entry_message = "您已进入Debug模式，将会给出更多选项和调试信息。",
     .blank_after_entry = true,
     .format = book_format::text,
     .save = {"debug", save_kind::file, ".txt"},
     .questions = {.asks_encoding = true, .asks_user_agent = true},
     .entry = debug_entry},
    {.code = mode_epub,
     .menu_input = "5",
     .menu_line = "5. 进入Epub电子书模式",
     .entry_message = "您已进入EPUB模式，将输出epub电子书文件。",
     .blank_after_entry = true,
     .format = book_format::epub,
     .on_command_line = true,
     .save = {"epub", save_kind::file, ".epub"},
     .questions = {.refuses_start_chapter = true},
     .entry = reported<qorel_epub>},
}};

}  // namespace

std::span<const download_mode> download_modes() { return modes; }

// Rows stand in menu order, not code order (`mode_batch` is 2 but sits at index 1), so a code must
// be searched for and never used as an index.
const download_mode* find_mode(int code) {
  for (const download_mode& mode : modes) {
    if (mode.code == code) return &mode;
  }
  return nullptr;
}

const download_mode& mode_row(mode_code code) {
  const download_mode* mode = find_mode(code);
  if (mode == nullptr) throw std::logic_error("no row in the table of modes for this code");
  return *mode;
}

// The flag decides between modes that share a format: normal, batch and debug all write text, and
// only normal is flagged, so text gives normal.
const download_mode* command_line_mode(book_format format) {
  for (const download_mode& mode : modes) {
    if (mode.on_command_line && mode.format == format) return &mode;
  }
  return nullptr;
}

// The name must match exactly, including case; an unknown one gives null, which the caller has to
// check.
const download_mode* command_line_mode_named(std::string_view name) {
  for (const download_mode& mode : modes) {
    if (mode.on_command_line && mode.format.name == name) return &mode;
  }
  return nullptr;
}

}  // namespace qorel
