/*
 * Gets one chapter and delivers it as a title, a text and an id. `get_api` leads: it finds the id,
 * has the content document brought from the store or the content API, cuts out the article and,
 * for a text book, strips its markup. An empty result means that the chapter is skipped and the
 * loop can go on, whereas an exception hands the decision to the caller. The store is asked before
 * the pause and the request, and newly fetched content goes into it once it is seen to hold an
 * article.
 */
#include "site/chapter_fetch.h"

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/failure_cause.h"
#include "platform/http.h"
#include "platform/interrupt.h"
#include "site/book_reference.h"
#include "site/chapter_reply.h"
#include "site/endpoints.h"
#include "site/markup_removal.h"
#include "site/pattern.h"
#include "site/text_helpers.h"

namespace qorel {
namespace {

// The retry message spells the total out as "/3", so a change here has to be made there as well.
constexpr int attempt_count = 3;

// The result of one attempt: the reply's reading, or why the request failed.
struct attempt_outcome {
  chapter_reply reply;
  std::optional<std::string> failure;  // set when the request or the JSON failed
};

// Turns a failed request into text, so that the caller can go on to its next try. Just
// `std::exception` is caught: `user_interrupt` must stay outside that family to leave at once.
attempt_outcome attempt(const std::string& url, const request_headers& headers,
                        const attempt_hooks& hooks) {
  http_options options;
  options.timeout = std::chrono::seconds(5);
  options.user_agent = headers.user_agent;
  options.bypass_proxy = true;
  try {
    http_reply reply = http_get(url, options);
    // Runs inside the `try`, so a standard exception from the hook counts as a failed attempt too.
    if (hooks.on_reply) hooks.on_reply(reply);
    chapter_reply read = read_chapter_reply(reply.text());
    // JSON that merely lacks the content passes on without a failure text; the loop then retries
    // without printing a cause.
    if (read.reading == reply_reading::not_json) return {{}, "章节回复不是有效的JSON"};
    return {std::move(read), std::nullopt};
  } catch (const std::exception& failure) {
    return {{},
            hooks.show_library_words ? failure_cause_in_detail(failure) : failure_cause(failure)};
  }
}

// Matches the bare tags literally and looks for the closing one only after the opening one:
// "<article>ab</article>" gives start 9, end 11 and "ab". The result is a view into `content` and
// must not outlive it.
std::optional<std::string_view> find_article(std::string_view content) {
  constexpr std::string_view open = "<article>";
  constexpr std::string_view close = "</article>";
  auto start = content.find(open);
  if (start == std::string_view::npos) return std::nullopt;
  start += open.size();
  const auto end = content.find(close, start);
  if (end == std::string_view::npos) return std::nullopt;
  return content.substr(start, end - start);
}

bool has_article(std::string_view content) { return find_article(content).has_value(); }

// A chapter the book goes without: said, and noted in the store.
void note_skip(std::string_view title, const fetch_plan& plan) {
  print("无法获取章节内容: " + std::string(title) + "，跳过。");
  if (plan.store) plan.store->note_skipped();
}

}  // namespace

// The id goes in twice and unescaped, so it has to consist of characters that a query takes as
// they are, as digits do.
std::string chapter_api_url(std::string_view chapter_id, const endpoints& site) {
  std::string id(chapter_id);
  return site.content_api_origin +
         "/api/novel/book/reader/full/v1/?device_platform=android&parent_enterfrom=novel_channel_"
         "search.tab.&aid=2329&platform_id=1&group_id=" +
         id + "&item_id=" + id;
}

std::optional<std::string> fetch_chapter_content(std::string_view chapter_id,
                                                 std::string_view title,
                                                 const request_headers& headers,
                                                 const attempt_hooks& hooks,
                                                 const fetch_plan& plan) {
  // Made before the store is asked, so `on_address` is also called for a chapter that needs no
  // request.
  const std::string url = chapter_api_url(chapter_id, plan.site);
  if (hooks.on_address) hooks.on_address(chapter_id, url);
  if (plan.store) {
    if (std::optional<std::string> stored = plan.store->find(chapter_id)) {
      if (has_article(*stored)) return stored;
      // Content without an article would stop this and every later download of the book here.
      plan.store->discard(chapter_id);
    }
  }
  // Stands before the loop: a chapter pauses once, and its retries follow without a further pause.
  if (plan.pause_seconds > 0) {
    if (plan.pacing)
      pause_before_request(*plan.pacing, plan.pause_seconds);
    else
      pause(plan.pause_seconds);
  }
  for (int retry_count = 1; retry_count <= attempt_count; ++retry_count) {
    attempt_outcome outcome = attempt(url, headers, hooks);
    // Noted after failed attempts as well, so the next chapter's pause counts from the last
    // request really made.
    if (plan.pacing) note_request_end(*plan.pacing);
    // Not treated as a failed attempt: the exception ends the fetch without a retry or a skip
    // message.
    if (outcome.reply.reading == reply_reading::content_not_text)
      throw missing_article("章节内容不是文本");
    if (outcome.reply.reading == reply_reading::content) {
      std::string content = std::move(outcome.reply.content);
      // Content without an article fails the caller's loop: kept, it would fail every resume
      // without a new request.
      if (plan.store && has_article(content)) plan.store->keep(chapter_id, content);
      return content;
    }
    // The cause and the notice appear for the first failure only; later ones add just the counter
    // line.
    if (retry_count == 1) {
      if (outcome.failure) print_red("发生异常: " + *outcome.failure);
      print(std::string(title) + " 获取失败，正在尝试重试...");
    }
    print("第 (" + std::to_string(retry_count) + "/3) 次重试获取章节内容");
  }
  // The skip is reported and counted here, so callers need only pass the empty result on.
  note_skip(title, plan);
  return std::nullopt;
}

void skip_malformed_entry(std::string_view title, const malformed_entry& failure,
                          const fetch_plan& plan) {
  print_red("发生异常: " + std::string(failure.what()));
  note_skip(title, plan);
}

// Copies the inner text, so the result does not depend on `content` staying alive.
std::string article_inner(std::string_view content) {
  if (std::optional<std::string_view> inner = find_article(content)) return std::string(*inner);
  throw missing_article("章节内容中没有article元素");
}

// Paragraph tags must become line feeds before the tags are removed, since the removal would take
// "<p>" as well. `copied` marks how much of the input is already taken: "a<p>b</p>" becomes "a", a
// line feed and "b</p>", and then loses the closing tag.
std::string chapter_html_to_text(std::string_view article) {
  std::string text;
  text.reserve(article.size());
  constexpr std::string_view paragraph = "<p>";
  std::size_t copied = 0;
  for (auto at = article.find(paragraph); at != std::string_view::npos;
       at = article.find(paragraph, copied)) {
    text.append(article, copied, at - copied);
    text += '\n';
    copied = at + paragraph.size();
  }
  text.append(article, copied);
  if (std::optional<std::string> stripped = remove_simple_tags(text))
    return fix_publisher(*stripped);
  // A tag name with a character beyond ASCII: its word class takes the Unicode-aware matcher.
  static const pattern simple_tag("</?\\w+>");
  // The pattern is static, so it is built once, on the first call that needs it.
  return fix_publisher(simple_tag.replace_all(text));
}

std::optional<chapter_result> get_api(const chapter_entry& chapter, const request_headers& headers,
                                      book_form form, const fetch_plan& plan,
                                      const chapter_hooks& hooks) {
  // This title is used in the messages as well as in the result.
  std::string title = hooks.keep_link_text ? chapter.link_text : rename(chapter.link_text);
  if (hooks.on_start) hooks.on_start(title);
  std::optional<std::string> id =
      hooks.find_id ? hooks.find_id(chapter) : chapter_id_from_href(chapter.href);
  if (!id) {
    // Raised before any request, so a bad entry costs neither a pause nor an attempt.
    if (!hooks.skip_without_id) throw malformed_entry("章节链接中没有章节id: " + chapter.href);
    hooks.skip_without_id(chapter, plan);
    return std::nullopt;
  }
  auto content = fetch_chapter_content(*id, title, headers, hooks.attempts, plan);
  if (!content) return std::nullopt;
  // Throws when the content has no article. `fetch_chapter_content` returns such fresh content
  // without storing it, so this is where it comes to light.
  std::string article = article_inner(*content);
  if (form == book_form::text) article = chapter_html_to_text(article);
  return chapter_result{std::move(title), std::move(article), std::move(*id)};
}

}  // namespace qorel
