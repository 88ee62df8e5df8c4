#include "shell/release_check.h"

#include <chrono>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "platform/console.h"
#include "platform/dialogs.h"
#include "platform/http.h"
#include "platform/interrupt.h"
#include "shell/run_state.h"
#include "shell/version_order.h"

namespace qorel {
namespace {

constexpr std::string_view press_enter = "按Enter键继续...";

bool contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

void wait_for_enter() { read_line(std::string(press_enter) + "\n"); }

void report_failed_check() {
  print(":(  检查更新失败...");
  wait_for_enter();
}

// The steps after the test-version gate; every failure escapes to `check_update`.
void ask_release_endpoint(const std::string& now_version, const endpoints& site) {
  http_options options;
  options.timeout = std::chrono::seconds(5);
  options.bypass_proxy = true;
  const http_reply reply = http_get(site.release_api_url, options);
  if (reply.status != 200) {
    print("请求失败，状态码：" + std::to_string(reply.status));
    wait_for_enter();
    return;
  }
  const nlohmann::json release = nlohmann::json::parse(reply.text());
  if (!release.is_object()) throw std::runtime_error("发行版信息不是JSON对象");
  if (!release.contains("tag_name")) {
    print("未获取到发行版信息。");
    wait_for_enter();
    return;
  }
  const nlohmann::json& tag = release.at("tag_name");
  const std::string latest_version = tag.is_string() ? tag.get<std::string>() : tag.dump();
  // A missing, null or non-text description cannot be searched for the markers.
  const std::string release_describe = release.at("body").get<std::string>();

  if (contains(release_describe, "!important!")) {
    if (dialogs().confirm_box("重要更新", "检测到重要更新！\n更新内容:\n" + release_describe +
                                              "\n点击确定前往下载")) {
      open_url(site);
    }
    return;
  }
  if (contains(release_describe, "!very important!")) {
    dialogs().info_box("非常重要更新", "检测到非常重要更新！\n更新内容:\n" + release_describe +
                                           "\n点击确定前往下载");
    open_url(site);
  }
  if (contains(release_describe, "|notification|")) {
    print("检测到通知：\n" + release_describe);
    wait_for_enter();
    return;
  }

  print("最新的发行版是：" + latest_version);
  if (!tag.is_string()) throw invalid_version("发行版版本号不是文本");
  if (compare_versions(now_version, latest_version) < 0) {
    print("检测到新版本");
    print("更新可用！请到 " + site.release_page_url + " 下载最新版");
    print("更新内容:\n" + release_describe);
    wait_for_enter();
  } else {
    print("您正在使用最新版");
  }
}

}  // namespace

void open_url(const endpoints& site) {
  const std::string& page = site.release_page_url;
  if (!dialogs().open_in_browser(page)) {
    // Ending silently would leave the user without the address.
    print_yellow("无法打开浏览器，请手动访问 " + page);
  }
  throw program_exit{0};
}

void check_update(const std::string& now_version, const endpoints& site) {
  print("正在检查更新...");
  print("当前版本: " + now_version);
  if (contains(now_version, "dev") || contains(now_version, "alpha") ||
      contains(now_version, "beta")) {
    print_yellow("测试版本，检查更新已关闭！");
    print_yellow("注意！您正在使用测试/预览版本！\n该版本可能极不稳定，不建议在生产环境中使用！");
    read_line(press_enter);
    return;
  }
  try {
    ask_release_endpoint(now_version, site);
  } catch (const user_interrupt&) {
    // Ctrl+C while asking counts as a failed check, as every other failure.
    report_failed_check();
  } catch (const std::exception&) {
    report_failed_check();
  }
}

}  // namespace qorel
