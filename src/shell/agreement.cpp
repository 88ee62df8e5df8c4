#include "shell/agreement.h"

#include <chrono>
#include <optional>
#include <string_view>
#include <vector>

#include "encoding/lines.h"
#include "modes/book_lock.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/http.h"
#include "shell/run_state.h"

namespace qorel {
namespace {

constexpr std::string_view press_enter = "按Enter键继续...";

// The 1-based line `n`, or nothing when the text is shorter.
std::optional<std::string> line_at(const std::vector<std::string_view>& lines, std::size_t n) {
  if (lines.size() < n) return std::nullopt;
  return std::string(lines[n - 1]);
}

struct agreement_documents {
  std::string eula;
  std::string license;
  std::string license_zh;
  std::string date;  // the agreement's 4th line
};

[[noreturn]] void end_after_failed_fetch() {
  print("获取最终用户许可协议失败，请检查网络连接");
  read_line(std::string(press_enter) + "\n");
  throw program_exit{0};
}

std::string fetch_document(const std::string& url) {
  http_options options;
  options.timeout = std::chrono::seconds(10);
  options.bypass_proxy = true;
  try {
    return http_get(url, options).text();
  } catch (const http_timeout&) {
    end_after_failed_fetch();
  } catch (const http_error&) {
    end_after_failed_fetch();
  }
}

// The agreement's date. An agreement text without a 4th line carries no date; it is treated
// like a failed fetch, since nothing could be accepted or compared.
std::string agreement_date(const std::string& eula) {
  std::optional<std::string> date = line_at(split_lines(eula), 4);
  if (!date) end_after_failed_fetch();
  return *date;
}

void show_document(const std::string& text) {
  clear_screen();
  print(text);
  read_line(press_enter);
  clear_screen();
}

// Records the acceptance. Should the record not be written, the user has still agreed for this
// run; the next start asks again.
void record_acceptance(const std::string& date) {
  try {
    write_agreement_record("yes", date);
  } catch (const file_error& e) {
    print_red(std::string("无法保存协议记录：") + e.what());
  }
}

// The first-time and the renewed dialog differ in the documents they offer.
void agreement_dialog(const agreement_documents& documents, bool renewed) {
  for (;;) {
    if (renewed) print_yellow("最终用户许可协议（EULA）已更新");
    print_yellow("在继续使用之前，请阅读并同意以下协议：");
    print("1. 最终用户许可协议（EULA）");
    if (!renewed) print("2. GPLv3开源许可证 (3. 中文译本（无法律效力）)");
    print("输入序号以查看对应协议，输入yes表示同意，输入no以退出程序。");
    print("您可以随时在程序内撤回同意");
    const std::string answer = read_line("请输入：");
    if (answer == "1") {
      show_document(documents.eula);
    } else if (answer == "2" && !renewed) {
      show_document(documents.license);
    } else if (answer == "3" && !renewed) {
      show_document(documents.license_zh);
    } else if (answer == "yes") {
      record_acceptance(documents.date);
      return;
    } else if (answer == "no") {
      print("感谢您的使用！");
      throw program_exit{0};
    } else {
      clear_screen();
      print("输入无效，请重新输入。");
    }
  }
}

}  // namespace

void write_agreement_record(const std::string& flag, const std::string& date) {
  const process_values& p = process();
  // Written while no other run changes the data folder's shared files.
  const shared_file_hold hold = hold_shared_file(p.eula_path);
  write_text(p.eula_path, "eula_url: " + p.eula_url + "\nlicense_url: " + p.license_url +
                              "\nagreed: \n" + flag + "\neula_date: \n" + date + "\n\n");
}

void agree_eula() {
  agreement_documents documents;
  documents.eula = fetch_document(process().eula_url);
  documents.license = fetch_document(process().license_url);
  documents.license_zh = fetch_document(process().license_url_zh);
  documents.date = agreement_date(documents.eula);
  agreement_dialog(documents, false);
}

namespace {

// The date of the accepted agreement, or nothing when the record holds no acceptance. Throws
// `file_error` when the record is there but cannot be read (a folder in its place, a file far
// beyond any record the program writes).
std::optional<std::string> accepted_agreement_date() {
  const fs::path& record_path = process().eula_path;
  std::error_code error;
  if (!fs::exists(record_path, error)) return std::nullopt;
  const std::string record_text = read_small_file(record_path);
  const std::vector<std::string_view> record = split_lines(record_text);
  // A record too short to hold the flag, or an acceptance without its date, counts as none.
  if (line_at(record, 4) != "yes") return std::nullopt;
  return line_at(record, 6);
}

}  // namespace

bool agreement_accepted() { return accepted_agreement_date().has_value(); }

void check_eula() {
  std::optional<std::string> accepted_date;
  try {
    accepted_date = accepted_agreement_date();
  } catch (const file_error& failure) {
    // No acceptance can be read from it: the reader agrees again, which writes a new record.
    print_yellow(std::string(failure.what()) + "，需要重新同意最终用户许可协议。");
  }
  if (!accepted_date) {
    agree_eula();
    return;
  }

  agreement_documents documents;
  documents.eula = fetch_document(process().eula_url);
  documents.date = agreement_date(documents.eula);
  if (documents.date == *accepted_date) return;
  agreement_dialog(documents, true);
}

}  // namespace qorel
