#include "site/book_page.h"

#include <deque>
#include <nlohmann/json.hpp>

#include "platform/http.h"
#include "site/html.h"
#include "site/text_helpers.h"
#include "site/text_preamble.h"

namespace qorel {
namespace {

// Reads the page in one pass over the parser's events, without building a tree: a directory of
// ten thousand chapters stays quick. Each field is the text of the first element of its kind;
// text is gathered into every field whose element is open.
class page_reader final : public html_events {
 public:
  std::optional<std::string> title, info, intro, author, structured_data;
  bool directory_found = false;
  // Deques because `open_texts_` points at strings inside the entries: a nested item adds a
  // chapter while an outer link may still be open, and growing a vector would leave that pointer
  // dangling.
  std::deque<chapter_entry> chapters;
  std::deque<volume_entry> volumes;
  // Grows together with `volumes`, so one index serves both.
  std::vector<std::vector<std::size_t>> volume_chapters;  // indexes into `chapters`

  void start(std::string_view tag, const html_attributes& attributes) override {
    // Counting starts at 1, which leaves 0 free to mean "none open" in the two depth fields below.
    const std::size_t depth = ++depth_;
    if (tag == "div") {
      start_div(depth, attributes);
    } else if (tag == "a") {
      // Nested items share a link: every open item still without one takes this address, and the
      // link's text is gathered once for each of them. Later links in the same item are passed
      // over.
      for (auto& item : open_items_) {
        if (item.link_found) continue;
        item.link_found = true;
        chapters[item.index].href = std::string(attributes.get("href").value_or(""));
        gather(chapters[item.index].link_text, depth);
      }
    } else if (tag == "h1") {
      gather_first(title, depth);
    } else if (tag == "span" && attributes.has_class("author-name-text")) {
      gather_first(author, depth);
    } else if (tag == "script" && attributes.get("type") == "application/ld+json") {
      gather_first(structured_data, depth);
    }
  }

  void end(std::string_view) override {
    if (depth_ == 0) return;
    // Post-decrement gives the depth that `start` recorded for this element, so the tag name is
    // not needed to match the two.
    const std::size_t depth = depth_--;
    // One element can feed several fields, such as a link inside nested items, so all entries of
    // this depth go.
    std::erase_if(open_texts_, [depth](const open_text& open) { return open.depth == depth; });
    if (!open_items_.empty() && open_items_.back().depth == depth) open_items_.pop_back();
    if (depth == volume_depth_) volume_depth_ = 0;
    if (depth == directory_depth_) directory_depth_ = 0;
  }

  void text(std::string_view piece) override {
    for (auto& open : open_texts_) open.target->append(piece);
  }

 private:
  struct open_text {
    std::string* target;
    std::size_t depth;
  };
  struct open_item {
    std::size_t index;  // in `chapters`
    std::size_t depth;
    bool link_found = false;
  };

  void start_div(std::size_t depth, const html_attributes& attributes) {
    // A `div` directly below the directory is a volume whatever its class; because of the `else`,
    // it cannot supply its own title. Deeper down, the first `div` of class `volume` does, at any
    // depth.
    if (directory_depth_ != 0 && depth == directory_depth_ + 1) {
      volumes.emplace_back();
      volume_chapters.emplace_back();
      volume_depth_ = depth;
    } else if (volume_depth_ != 0 && !volumes.back().volume_title &&
               attributes.has_class("volume")) {
      gather(volumes.back().volume_title.emplace(), depth);
    }
    // The flag outlives the directory, so a second one opens no volumes, though its items still
    // join the flat list.
    if (!directory_found && attributes.has_class("page-directory-content")) {
      directory_found = true;
      directory_depth_ = depth;
    }
    // Items count anywhere on the page, but enter a volume just when they lie below its `div`.
    if (attributes.has_class("chapter-item")) {
      chapters.emplace_back();
      open_items_.push_back({chapters.size() - 1, depth});
      if (volume_depth_ != 0 && depth > volume_depth_)
        volume_chapters.back().push_back(chapters.size() - 1);
    }
    if (attributes.has_class("page-header-info")) gather_first(info, depth);
    if (attributes.has_class("page-abstract-content")) gather_first(intro, depth);
  }

  void gather(std::string& target, std::size_t depth) { open_texts_.push_back({&target, depth}); }

  // The field is set when the element opens, so an empty element yields an empty string, which
  // `require` accepts; absence alone is an error.
  void gather_first(std::optional<std::string>& field, std::size_t depth) {
    if (!field) gather(field.emplace(), depth);
  }

  std::size_t depth_ = 0;            // open elements
  std::size_t directory_depth_ = 0;  // of the open directory element; 0 when none is open
  std::size_t volume_depth_ = 0;     // of the open volume element; 0 when none is open
  std::vector<open_text> open_texts_;
  std::vector<open_item> open_items_;
};

const std::string& require(const std::optional<std::string>& field, std::string_view what) {
  if (!field) throw missing_element("页面缺少" + std::string(what));
  return *field;
}

std::string cover_address(const std::optional<std::string>& structured_data) {
  // With exceptions off, malformed JSON gives a discarded value, which is no object and so ends in
  // `missing_element` too.
  auto data = nlohmann::json::parse(require(structured_data, "结构化数据"), nullptr,
                                    /*allow_exceptions=*/false);
  if (!data.is_object()) throw missing_element("结构化数据不是JSON对象");
  auto image = data.find("image");
  // The tests run left to right, so `[0]` is reached on a non-empty array.
  if (image == data.end() || !image->is_array() || image->empty() || !(*image)[0].is_string())
    throw missing_element("结构化数据缺少封面地址");
  return (*image)[0].get<std::string>();
}

}  // namespace

book_page parse_book_page(std::string_view html, book_form form, info_line info,
                          const page_hooks& hooks) {
  page_reader reader;
  parse_html(html, reader);
  const auto step = [&hooks](page_step done) {
    if (hooks.on_step) hooks.on_step(done);
  };

  book_page page;
  page.title = require(reader.title, "标题");
  step(page_step::title);
  page.title = rename(page.title);
  step(page_step::title_renamed);
  if (info == info_line::required) {
    page.info = require(reader.info, "小说信息");
    step(page_step::info);
  }
  page.intro = require(reader.intro, "简介");
  step(page_step::intro);
  if (info == info_line::required) {
    page.content = text_preamble(page.title, page.info, page.intro);
    step(page_step::preamble);
  }
  page.chapters.assign(std::make_move_iterator(reader.chapters.begin()),
                       std::make_move_iterator(reader.chapters.end()));
  for (const std::vector<std::size_t>& volume : reader.volume_chapters) {
    if (!volume.empty()) page.volume_starts.push_back(volume.front());
  }
  step(page_step::chapters);
  if (form == book_form::epub) {
    page.author_name = require(reader.author, "作者");
    page.img_url = cover_address(reader.structured_data);
    if (!reader.directory_found) throw missing_element("页面缺少目录");
    for (std::size_t v = 0; v < reader.volumes.size(); ++v) {
      volume_entry& volume = page.volumes.emplace_back(std::move(reader.volumes[v]));
      for (std::size_t index : reader.volume_chapters[v])
        volume.chapters.push_back(page.chapters[index]);
    }
  }
  return page;
}

book_page get_qorel(const std::string& url, const std::optional<std::string>& user_agent,
                    book_form form, info_line info, const page_hooks& hooks) {
  http_options options;
  options.timeout = std::chrono::seconds(20);
  options.user_agent = user_agent;
  options.bypass_proxy = true;
  http_reply reply = http_get(url, options);
  book_page page = parse_book_page(reply.text(), form, info, hooks);
  // The parser knows nothing of the request, so the header is recorded here.
  page.headers.user_agent = user_agent;
  return page;
}

std::optional<failed_page_request> request_page(const std::function<void()>& request,
                                                connection_failure other) {
  // The time-out handler comes before the one for `http_error`, so a time-out is returned even
  // when `other` is `raised`.
  try {
    request();
  } catch (const http_timeout& failure) {
    return failed_page_request{page_failure::timeout, failure.what()};
  } catch (const missing_element& failure) {
    return failed_page_request{page_failure::missing_element, failure.what()};
  } catch (const http_error& failure) {
    if (other == connection_failure::raised) throw;
    return failed_page_request{page_failure::connection, failure.what()};
  }
  return std::nullopt;
}

}  // namespace qorel
