// The chapter reply's article and its conversion to text: any content gives the article or
// `missing_article`, and the text holds no "<p>" or "<br/>".

#include "fuzz_check.h"
#include "site/chapter_fetch.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
  using namespace qorel;
  try {
    const std::string text = chapter_html_to_text(article_inner(fuzz::as_text(data, size)));
    FUZZ_CHECK(text.find("<p>") == std::string::npos && text.find("<br/>") == std::string::npos);
  } catch (const missing_article&) {
  }
  return 0;
}
