/*
 * Checks the page reader, the failure wrapper and the preamble without any request being made.
 * Pages come either from a sample book rendered by the fake site's helpers, with one detail
 * changed per case, or from HTML written out by hand where the exact markup matters. They go
 * straight to `parse_book_page`, and the resulting record or exception is compared; `request_page`
 * is given small functions that throw.
 */
#include "site/book_page.h"

#include <gtest/gtest.h>

#include "fake_site.h"
#include "platform/http.h"
#include "platform/interrupt.h"
#include "site/text_helpers.h"
#include "site/text_preamble.h"

namespace qorel {
namespace {

using testing::fake_book;
using testing::page_element;
using testing::render_book_page;
using testing::sample_book;

// Nothing has to listen here: the address is handed to the page renderer and comes back as the
// front part of the cover address.
const std::string origin = "http://localhost:1";

TEST(ParseBookPage, ReadsEveryFieldOfASitePage) {
  fake_book book = sample_book();
  // Three characters that `rename` replaces by their full-width forms, so the test shows that the
  // title went through it.
  book.title = "a/b:c?";
  auto page = parse_book_page(render_book_page(book, origin), book_form::epub);

  EXPECT_EQ(page.title, "a／b：c？");
  EXPECT_EQ(page.info, book.info);
  EXPECT_EQ(page.intro, book.intro);
  // Built from `page.title`, not `book.title`: the preamble must carry the renamed title.
  EXPECT_EQ(page.content, text_preamble(page.title, book.info, book.intro));
  EXPECT_EQ(page.author_name, book.author);
  EXPECT_EQ(page.img_url, origin + "/cover/7001.jpg");
  // The flat list runs across both volumes: its entry 3 has the same address, `/reader/8011`, as
  // the first entry of the second volume.
  ASSERT_EQ(page.chapters.size(), 6u);
  EXPECT_EQ(page.chapters[3].link_text, "第4章 客栈");
  EXPECT_EQ(page.chapters[3].href, "/reader/8011");
  ASSERT_EQ(page.volumes.size(), 2u);
  EXPECT_EQ(page.volumes[1].volume_title, "第二卷 城中");
  ASSERT_EQ(page.volumes[1].chapters.size(), 3u);
  EXPECT_EQ(page.volumes[1].chapters[0].href, "/reader/8011");
}

TEST(ParseBookPage, KeepsTextAsWrittenAndJoinsNestedText) {
  // The class attributes are the point here: one holds a line break between names, another has
  // spellings that merely begin like the real ones. Were `chapter-items` taken for `chapter-item`,
  // there would be three chapters instead of two.
  const std::string html =
      "<html><body><h1> 书<b>名</b> </h1>"
      "<div class=\"x page-header-info\n y\"><span>连载中</span>\n<span>玄幻</span></div>"
      "<div class=\"page-abstract-content\">第一行<br>第二行 &amp; &lt;三&gt;</div>"
      "<div class=\"chapter-item\"><a>无链接</a></div>"
      "<div class=\"chapter-item\">空</div>"
      "<div class=\"page-header-info-more chapter-items\"></div>"
      "</body></html>";
  auto page = parse_book_page(html, book_form::text);
  // Blanks are kept; Windows names may not end in one, so there the title ends in "_".
  EXPECT_EQ(page.title,
            platform_file_name_rules == file_name_rules::windows ? " 书名 _" : " 书名 ");
  EXPECT_EQ(page.info, "连载中\n玄幻");
  // `<br>` carries no text, so the two lines join without a break, while entities arrive decoded.
  EXPECT_EQ(page.intro, "第一行第二行 & <三>");
  ASSERT_EQ(page.chapters.size(), 2u);  // class names match whole, not as prefixes
  EXPECT_EQ(page.chapters[0].link_text, "无链接");
  // A link without `href` still counts as the item's link and leaves the address empty.
  EXPECT_EQ(page.chapters[0].href, "");
  // The item's own text, outside any link, is not gathered.
  EXPECT_EQ(page.chapters[1].link_text, "");
}

TEST(ParseBookPage, NeedsTheElementsOfItsForm) {
  // `text_fails` tells whether the text form needs the element too; the EPUB form must fail on all
  // six.
  struct {
    page_element dropped;
    bool text_fails;
  } const cases[] = {
      {page_element::title, true},    {page_element::info, true},
      {page_element::abstract, true}, {page_element::author, false},
      {page_element::ld_json, false}, {page_element::directory, false},
  };
  for (const auto& c : cases) {
    fake_book book = sample_book();
    // One element is dropped at a time, so a failure can be put down to it.
    book.dropped = {c.dropped};
    std::string html = render_book_page(book, origin);
    if (c.text_fails) {
      EXPECT_THROW(parse_book_page(html, book_form::text), missing_element);
    } else {
      EXPECT_NO_THROW(parse_book_page(html, book_form::text));
    }
    EXPECT_THROW(parse_book_page(html, book_form::epub), missing_element);
  }
}

TEST(ParseBookPage, NeedsACoverAddressInTheStructuredData) {
  // One input for each way the cover lookup can fail: no `image` key, an empty array, a string in
  // place of the array, a first entry that is no string, a top level that is no object, and text
  // that is not JSON.
  for (const char* data : {R"({"name":"x"})", R"({"image":[]})", R"({"image":"a.jpg"})",
                           R"({"image":[7]})", R"(["a.jpg"])", "not json {"}) {
    fake_book book = sample_book();
    book.ld_json = data;
    EXPECT_THROW(parse_book_page(render_book_page(book, origin), book_form::epub), missing_element)
        << data;
  }
  fake_book book = sample_book();
  // Two entries, to show that the first one is taken.
  book.ld_json = R"({"image":["https://img.example/c.jpg","second"]})";
  EXPECT_EQ(parse_book_page(render_book_page(book, origin), book_form::epub).img_url,
            "https://img.example/c.jpg");
}

TEST(ParseBookPage, AcceptsAnEmptyDirectoryAndAVolumeWithoutTitle) {
  fake_book book = sample_book();
  // The directory element is present though its one volume has neither title nor chapters. That
  // differs from a page without a directory, which the EPUB form turns down.
  book.volumes = {{std::nullopt, {}}};
  auto page = parse_book_page(render_book_page(book, origin), book_form::epub);
  EXPECT_TRUE(page.chapters.empty());
  EXPECT_EQ(page.content, text_preamble(book.title, book.info, book.intro));
  ASSERT_EQ(page.volumes.size(), 1u);
  EXPECT_FALSE(page.volumes[0].volume_title.has_value());
}

TEST(ParseBookPage, FailsCleanlyOnWhatIsNotABookPage) {
  // The second text ends at its zero byte when it becomes a `string_view`, so the parser gets two
  // bytes that are not UTF-8. The last one passes the title check and fails at the information
  // line.
  for (const char* html : {"", "\xFF\xFE\x00", "<html", "{\"data\": 1}", "<h1>only a title</h1>"})
    EXPECT_THROW(parse_book_page(html, book_form::text), missing_element) << html;
}

TEST(RequestPage, TellsTheThreeFailuresOfAPageRequestApart) {
  // An empty `kind` stands for a request that succeeds.
  const struct {
    std::function<void()> request;
    std::optional<page_failure> kind;
  } cases[] = {
      {[] {}, std::nullopt},
      {[] { throw http_timeout("slow"); }, page_failure::timeout},
      {[] { throw missing_element("页面缺少标题"); }, page_failure::missing_element},
      {[] { throw http_error("refused"); }, page_failure::connection},
  };
  for (const auto& c : cases) {
    const std::optional<failed_page_request> failure =
        request_page(c.request, connection_failure::reported);
    EXPECT_EQ(failure.has_value(), c.kind.has_value());
    // Guarded on both sides, so a mismatch is reported by the check above and not by reading an
    // empty optional.
    if (failure && c.kind) EXPECT_EQ(failure->kind, *c.kind);
  }
  EXPECT_EQ(request_page([] { throw http_error("refused"); }, connection_failure::reported)->what,
            "refused");
  // With `raised`, the same failure leaves as the original exception.
  EXPECT_THROW(request_page([] { throw http_error("refused"); }, connection_failure::raised),
               http_error);
  // An interrupt matches none of the handlers and must pass through even when failures are
  // reported.
  EXPECT_THROW(request_page([] { throw user_interrupt{}; }, connection_failure::reported),
               user_interrupt);
  // `missing_element` derives from `std::runtime_error`, so a handler widened to the base class
  // would swallow this one.
  EXPECT_THROW(
      request_page([] { throw std::runtime_error("other"); }, connection_failure::reported),
      std::runtime_error);
}

TEST(ParseBookPage, ReportsEachStepOfTheTextFieldsAsItIsTaken) {
  const std::string full =
      "<h1>T</h1><div class=\"page-header-info\">i</div><div class=\"page-abstract-content\">s"
      "</div><div class=\"chapter-item\"><a href=\"/reader/1\">c</a></div>";
  // The second page has a summary but no information line: the trace stops after the renaming,
  // because the information line is checked before the summary. The third has no title, so not
  // even the first step is reported.
  const struct {
    std::string html;
    std::vector<page_step> steps;
  } cases[] = {
      {full,
       {page_step::title, page_step::title_renamed, page_step::info, page_step::intro,
        page_step::preamble, page_step::chapters}},
      {"<h1>T</h1><div class=\"page-abstract-content\">s</div>",
       {page_step::title, page_step::title_renamed}},
      {"<div class=\"page-header-info\">i</div>", {}},
  };
  for (const auto& c : cases) {
    // Lives outside the `try`, so the steps taken before an exception can still be compared.
    std::vector<page_step> steps;
    page_hooks hooks;
    hooks.on_step = [&steps](page_step step) { steps.push_back(step); };
    try {
      parse_book_page(c.html, book_form::text, info_line::required, hooks);
    } catch (const missing_element&) {
      // The two incomplete pages may end here; the full page must not.
      EXPECT_NE(c.html, full);
    }
    EXPECT_EQ(steps, c.steps) << c.html;
  }
}

TEST(ParseBookPage, ReadsMessyMarkupAsAnHtmlParserBuildsIt) {
  // Holds the cover data, since the cases are read in the EPUB form and would otherwise fail
  // before their volumes are compared.
  const std::string head =
      "<!DOCTYPE html><html><head><title>t</title><script type=\"application/ld+json\">"
      "{\"image\":[\"c.jpg\"]}</script></head><body>";
  // Link texts suffice for the volumes, as the addresses are compared in the flat list.
  struct expected_volume {
    std::optional<std::string> title;
    std::vector<std::string> link_texts;
  };
  struct messy_case {
    const char* body;
    std::string title, info, intro, author;
    std::vector<chapter_entry> chapters;
    std::vector<expected_volume> volumes;
  };
  const char* bodies[] = {
      // unclosed paragraphs, entities, comments and blank text between elements
      "<h1>A &amp; B<!-- c --></h1>\n <div class=\"page-header-info\">\n  <p>x<p>y &lt;z&gt;\n"
      "</div><div class=\" page-abstract-content \"><br>s1<br/>s2</div>"
      "<span class=\"author-name-text\">au<b>th</b></span>"
      "<div class=\"page-directory-content\">\n<div>\n<div class=\"volume\">v1</div>\n"
      "<div class=\"chapter-item\"><a href=\"/reader/1\">c<i>1</i></a><a href=\"x\">no</a></div>"
      "<div class=\"chapter-item\">no link</div></div>\n<ul><li>not a volume</li></ul>"
      "<div><div class=\"chapter-item\"><a>c2</a></div></div></div>",
      // nested items and volume titles, a second directory, elements left open at the end
      "<h1>T</h1><div class=\"page-header-info\">i</div><div class=\"page-abstract-content\">s"
      "</div><span class=\"author-name-text\">a</span>"
      "<div class=\"page-directory-content\"><div><section><div class=\"volume x\">deep</div>"
      "</section><div class=\"volume\">second</div><div class=\"chapter-item\">"
      "<div class=\"chapter-item\"><a href=\"/reader/3\">inner</a></div></div></div></div>"
      "<div class=\"page-directory-content\"><div><div class=\"chapter-item\"><a href=\"/r/4\">"
      "other</a></div></div></div><div class=\"chapter-item\"><a href=\"/reader/5\">open",
      // a stray end tag that closes nothing, tables and lists the parser reorders
      "<h1>T</h1></span><div class=\"page-header-info\"><table><tr><td>cell</td></tr></table>"
      "</div><div class=\"page-abstract-content\"><ul><li>one<li>two</ul></div>"
      "<span class=\"author-name-text\">a</span><div class=\"page-directory-content\">"
      "<div><div class=\"chapter-item\"><p><a href=\"/reader/6\">six</a></div></div></div>",
  };
  // In the first case `c<i>1</i>` joins to "c1", the item's second link is ignored, and the `<ul>`
  // beside the volumes makes none because it is no `div`. In the second, "deep" becomes the title
  // although it sits inside a `<section>`, and "second" comes too late; of the four chapters two
  // lie in the volume, the others being in the second directory and outside both.
  const messy_case cases[] = {
      {bodies[0],
       "A & B",
       "\n  xy <z>\n",
       "s1s2",
       "auth",
       {{"c1", "/reader/1"}, {"", ""}, {"c2", ""}},
       {{"v1", {"c1", ""}}, {std::nullopt, {"c2"}}}},
      // an item inside an item gets the inner link; a second directory adds no volume
      {bodies[1],
       "T",
       "i",
       "s",
       "a",
       {{"inner", "/reader/3"}, {"inner", "/reader/3"}, {"other", "/r/4"}, {"open", "/reader/5"}},
       {{"deep", {"inner", "inner"}}}},
      {bodies[2], "T", "cell", "onetwo", "a", {{"six", "/reader/6"}}, {{std::nullopt, {"six"}}}},
  };
  for (const messy_case& c : cases) {
    const book_page page = parse_book_page(head + c.body, book_form::epub);
    EXPECT_EQ(page.title, c.title) << c.body;
    EXPECT_EQ(page.info, c.info) << c.body;
    EXPECT_EQ(page.intro, c.intro) << c.body;
    EXPECT_EQ(page.author_name, c.author) << c.body;
    // Fatal on a mismatch, because the loop below indexes the page's list by the expected size.
    ASSERT_EQ(page.chapters.size(), c.chapters.size()) << c.body;
    for (std::size_t i = 0; i < c.chapters.size(); ++i) {
      EXPECT_EQ(page.chapters[i].link_text, c.chapters[i].link_text) << c.body;
      EXPECT_EQ(page.chapters[i].href, c.chapters[i].href) << c.body;
    }
    ASSERT_EQ(page.volumes.size(), c.volumes.size()) << c.body;
    for (std::size_t v = 0; v < c.volumes.size(); ++v) {
      EXPECT_EQ(page.volumes[v].volume_title, c.volumes[v].title) << c.body;
      std::vector<std::string> link_texts;
      for (const chapter_entry& entry : page.volumes[v].chapters)
        link_texts.push_back(entry.link_text);
      EXPECT_EQ(link_texts, c.volumes[v].link_texts) << c.body;
    }
  }
}

// The nine breaks hold for one-line arguments such as these; the ending checked below puts an
// empty sixth line before title, information and summary.
TEST(TextPreamble, HasNineLinesEachEndingInALineBreak) {
  std::string text = text_preamble("T", "I", "S");
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 9);
  EXPECT_TRUE(text.starts_with("如果需要小说更新，请勿修改文件名\n"));
  EXPECT_TRUE(text.ends_with("\n\nT\nI\nS\n"));
  EXPECT_NE(text.find("\n开源仓库地址:"), std::string::npos);
}

}  // namespace
}  // namespace qorel
