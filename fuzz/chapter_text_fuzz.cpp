// The chapter reply's article and its conversion to text. Any content gives the article or
// `missing_article`, and the conversion never fails. The removals, plain scans for speed, give
// exactly what the regular expressions they stand for give: "</?\w+>", and "start.*?end" for the
// publisher's spans.

#include "encoding/utf8.h"
#include "fuzz_check.h"
#include "site/chapter_fetch.h"
#include "site/markup_removal.h"
#include "site/pattern.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
  using namespace qorel;
  const std::string_view input = fuzz::as_text(data, size);
  try {
    (void)chapter_html_to_text(article_inner(input));
  } catch (const missing_article&) {
  }

  // The regular expressions match UTF-8 text, as the site's replies are once decoded.
  const std::string text = utf8::sanitize(input);
  static const pattern simple_tag("</?\\w+>");
  if (const std::optional<std::string> scanned = remove_simple_tags(text))
    FUZZ_CHECK(*scanned == simple_tag.replace_all(text));
  static const struct {
    std::string_view start, end;
    pattern expression;
  } spans[] = {
      {"<span ", ">", pattern("\\Q<span \\E.*?>")},
      {"<!--?xml", ">", pattern("\\Q<!--?xml\\E.*?>")},
      {"<br/>", "", pattern("\\Q<br/>\\E.*?")},
      {"<p class=\"", "\">", pattern("\\Q<p class=\"\\E.*?\">")},
  };
  for (const auto& span : spans)
    FUZZ_CHECK(remove_spans(text, span.start, span.end) == span.expression.replace_all(text));
  return 0;
}
