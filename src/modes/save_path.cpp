#include "modes/save_path.h"

#include <optional>
#include <system_error>

#include "modes/path_config.h"
#include "platform/console.h"
#include "platform/dialogs.h"
#include "platform/interrupt.h"

namespace qorel {
namespace {

// The folder remembered for the mode, or nothing; a broken config.json is reported and read as
// if nothing were remembered.
std::optional<std::string> remembered_or_warn(const fs::path& config_path,
                                              std::string_view mode_key) {
  try {
    return remembered_folder(config_path, mode_key);
  } catch (const broken_config& failure) {
    print_yellow("警告：配置文件 " + path_string(config_path) + " 无法识别（" + failure.what() +
                 "），已忽略其中记住的保存路径，使用默认保存路径。");
    return std::nullopt;
  }
}

// Shows the picker until the user chooses a location.
std::string pick_until_chosen(save_kind kind, std::string_view extension,
                              const std::string& title) {
  const bool folder = kind == save_kind::folder;
  if (dialogs().opens_window())
    print(folder ? "您选择了自定义保存路径，请您在弹出窗口中选择保存文件夹。"
                 : "您选择了自定义保存路径，请您在弹出窗口中选择路径。");
  else
    print(folder ? "您选择了自定义保存路径，当前无法弹出窗口，请在此输入保存文件夹。"
                 : "您选择了自定义保存路径，当前无法弹出窗口，请在此输入保存路径。");
  for (;;) {
    std::optional<std::string> chosen =
        folder ? dialogs().pick_folder() : dialogs().pick_save_file(std::string(extension), title);
    // Ctrl+C pressed while a window was open leaves here once it closes; the console prompt
    // that stands in for a window answers it by itself.
    throw_if_interrupted();
    if (chosen && !chosen->empty()) return *chosen;
    print(folder ? "您没有选择保存文件夹，请重新选择！" : "您没有选择路径，请重新选择！");
  }
}

void offer_to_remember(std::string_view mode_key, const std::string& folder,
                       const fs::path& config_path) {
  const std::string answer = read_line("是否使用此路径覆盖此模式默认保存路径（y/n(d)）？");
  if (answer.empty() || answer == "n") return;
  try {
    if (remember_folder(config_path, mode_key, folder))
      print_yellow("警告：原配置文件 " + path_string(config_path) +
                   " 无法识别，已用新的配置替换，其中只记住了此路径。");
  } catch (const file_error& failure) {
    // The download goes on with the chosen location; only the memory of it is lost.
    print_red(std::string("无法记住此保存路径：") + failure.what());
  }
}

}  // namespace

fs::path get_save_path(const save_location& where, int path_choice, const std::string& title,
                       const fs::path& config_path, bool debug_trace) {
  const auto [mode_key, kind, extension] = where;
  const std::string file_name = fit_file_name(title, extension);
  if (path_choice == 1) {
    if (debug_trace) print_yellow("[DEBUG]已创建隐藏的父窗口（不会显示）");
    const std::string stem = file_name.substr(0, file_name.size() - extension.size());
    // A path typed at the console may be relative: the book and the remembered folder must not
    // depend on the working folder of this run.
    std::string chosen = pick_until_chosen(kind, extension, stem);
    if (!to_path(chosen).has_root_directory()) chosen = absolute_path(to_path(chosen));
    if (kind == save_kind::folder) print("已选择保存文件夹");
    const std::string folder =
        kind == save_kind::folder ? chosen : path_string(to_path(chosen).parent_path());
    offer_to_remember(mode_key, folder, config_path);
    return to_path(chosen);
  }

  std::optional<std::string> remembered = remembered_or_warn(config_path, mode_key);
  if (kind == save_kind::file)
    return remembered ? to_path(*remembered) / to_path(file_name) : to_path(file_name);
  fs::path folder = to_path(remembered.value_or("output"));
  fs::create_directories(folder);
  return folder;
}

std::string absolute_path(const fs::path& path) {
  std::error_code error;
  const fs::path absolute = fs::absolute(path, error);
  return path_string(error ? path : absolute.lexically_normal());
}

fs::path get_folder_path(const save_location& where, int path_choice, const std::string& title,
                         const fs::path& config_path) {
  return get_save_path(where, path_choice, title, config_path) / to_path(fit_file_name(title));
}

int path_choice_of(const save_target& target) {
  return std::holds_alternative<ask_location>(target) ? 1 : 0;
}

fs::path choose_save_path(const save_location& where, const save_target& target,
                          const std::string& title, const fs::path& config_path, bool debug_trace) {
  const bool book_folder = where.kind == save_kind::folder;
  const auto* given = std::get_if<given_location>(&target);
  if (!given) {
    if (book_folder) return get_folder_path(where, path_choice_of(target), title, config_path);
    return get_save_path(where, path_choice_of(target), title, config_path, debug_trace);
  }
  std::error_code error;
  if (fs::is_directory(given->path, error))
    return given->path / to_path(fit_file_name(title, book_folder ? "" : where.extension));
  return given->path;
}

}  // namespace qorel
