#include "modes/qorel_debug.h"

#include "modes/book_page_read.h"
#include "modes/book_text.h"
#include "modes/mode_table.h"
#include "modes/save_path.h"
#include "platform/console.h"
#include "platform/http.h"
#include "site/chapter_fetch.h"

namespace qorel {
namespace {

void trace(std::string_view step) { print_yellow("[DEBUG]" + std::string(step)); }

// The debug download's words for each step of reading the book page.
std::string_view step_trace(page_step step) {
  switch (step) {
    case page_step::title:
      return "已获取小说标题";
    case page_step::title_renamed:
      return "已尝试替换非法字符";
    case page_step::info:
      return "已获取小说信息";
    case page_step::intro:
      return "已获取小说简介";
    case page_step::preamble:
      return "已拼接小说简介字符串";
    case page_step::chapters:
      return "已获取所有章节链接";
  }
  // The switch has no default, so a compiler can warn when a step is added without words. A value
  // that matches no case would be traced as a bare [DEBUG].
  return {};
}

// The reply's status code with a few words on what it means.
std::string reply_description(long status) {
  struct row {
    long status;
    const char* words;
  };
  static constexpr row known[] = {
      {200, "成功"},           {301, "页面已永久移动"}, {302, "页面已临时移动"},
      {304, "页面未改变"},     {400, "请求有误"},       {401, "需要登录"},
      {403, "禁止访问"},       {404, "页面不存在"},     {429, "请求过于频繁"},
      {500, "服务器内部错误"}, {502, "网关错误"},       {503, "服务暂时不可用"},
      {504, "网关超时"},
  };
  for (const row& r : known) {
    if (r.status == status) return std::to_string(status) + "（" + r.words + "）";
  }
  const char* by_class = status >= 500   ? "服务器错误"
                         : status >= 400 ? "请求被拒绝"
                         : status >= 300 ? "页面已移动"
                         : status >= 200 ? "成功"
                                         : "未知状态";
  return std::to_string(status) + "（" + by_class + "）";
}

// The chapter fetch of the debug download: the title as the page gives it, every step traced,
// and the chapter id made the book's last chapter id before the first attempt.
chapter_hooks traced_fetch(book_text& book) {
  chapter_hooks hooks;
  hooks.keep_link_text = true;
  hooks.on_start = [](std::string_view title) { trace("正在获取章节:" + std::string(title)); };
  hooks.attempts.on_address = [&book](std::string_view id, std::string_view url) {
    book.last_chapter_id = std::string(id);
    trace("章节id:" + std::string(id));
    trace("api网址:" + std::string(url));
  };
  hooks.attempts.on_reply = [](const http_reply& reply) {
    trace("HTTP状态码:" + reply_description(reply.status));
  };
  hooks.attempts.show_library_words = true;
  return hooks;
}

}  // namespace

void qorel_d(const download_request& request, const program_folders& folders) {
  page_hooks hooks;
  hooks.on_step = [](page_step step) { trace(step_trace(step)); };
  std::optional<book_page> page = read_book_page(request.book.page_url, request.user_agent,
                                                 connection_failure::reported, hooks);
  if (!page) return;
  convert_book_page(request.options, *page);

  const std::size_t start = find_start_index(page->chapters, request.start_chapter_id);
  const fs::path book_path = choose_save_path(mode_row(mode_debug).save, request.save, page->title,
                                              folders.config_path, /*debug_trace=*/true);
  book_report report = text_book_report(request.book, page->title, book_path);
  if (!text_book_can_be_saved(book_path, folders.data_folder, report)) return;
  text_book_job job;
  job.fetch_hooks = traced_fetch;
  job.after_write = [] { trace("已保存.upd更新元数据文件到用户文件夹"); };
  fetch_and_save_text_book(request, *page, start, folders, job, report);
}

}  // namespace qorel
