/*
 * Turns a book's options into the named values of its records and back, and applies the script
 * conversion to the book page, the chapters and the program's own text. The functions that change
 * text ask `converts` first, so a book at the default keeps its text as it is. The page is
 * converted before the chapters, whose titles come from it.
 */
#include "modes/book_options.h"

#include "encoding/chinese_script.h"
#include "epub/xhtml.h"
#include "site/chapter_fetch.h"
#include "site/text_helpers.h"

namespace qorel {
namespace {

// The key in saved records: under another name, the conversion of existing books would read back
// as the default.
constexpr const char* convert_name = "convert";

// Compared with a fresh `book_options`, so the default is set in one place. Any other string
// counts as a conversion, even an empty one.
bool converts(const book_options& options) { return options.convert != book_options{}.convert; }

}  // namespace

recorded_options options_record(const book_options& options) {
  recorded_options record;
  if (converts(options)) record[convert_name] = options.convert;
  return record;
}

book_options options_from_record(const recorded_options& record) {
  book_options options;
  if (auto convert = record.find(convert_name); convert != record.end())
    options.convert = convert->second;
  return options;
}

std::string book_text_in_script(const book_options& options, std::string_view text) {
  if (!converts(options)) return std::string(text);
  return run_chinese_script_converter(options.convert).convert(text);
}

std::string book_markup_in_script(const book_options& options, std::string_view markup) {
  if (!converts(options)) return std::string(markup);
  const chinese_script_converter& converter = run_chinese_script_converter(options.convert);
  std::string result;
  result.reserve(markup.size() + markup.size() / 8);
  std::size_t i = 0;
  // For "<p>汉</p>" the first pass copies "<p>", the second converts the three bytes of 汉 and
  // copies "</p>". Each stretch of text between tags is converted on its own.
  while (i < markup.size()) {
    const std::size_t tag = markup.find('<', i);
    const std::size_t text_end = tag == std::string_view::npos ? markup.size() : tag;
    if (text_end > i) result += converter.convert(markup.substr(i, text_end - i));
    if (tag == std::string_view::npos) break;
    // The end must lie past `tag`, or the loop would not advance.
    const std::size_t end = markup_construct_end(markup, tag);
    result.append(markup.substr(tag, end - tag));
    i = end;
  }
  return result;
}

void convert_book_page(const book_options& options, book_page& page) {
  if (!converts(options)) return;
  const auto in_script = [&](std::string& text) { text = book_text_in_script(options, text); };
  // The title names the book's file and folder: made safe again after the conversion.
  page.title = rename(book_text_in_script(options, page.title));
  in_script(page.info);
  in_script(page.intro);
  in_script(page.content);
  in_script(page.author_name);
  for (chapter_entry& entry : page.chapters) in_script(entry.link_text);
  for (volume_entry& volume : page.volumes) {
    if (volume.volume_title) in_script(*volume.volume_title);
    for (chapter_entry& entry : volume.chapters) in_script(entry.link_text);
  }
}

void apply_book_options(const book_options& options, chapter_result& chapter, book_form form) {
  if (!converts(options)) return;
  // Plain text may hold a "<" that starts no tag, so only EPUB chapters go through the markup
  // version.
  chapter.chapter_text = form == book_form::epub
                             ? book_markup_in_script(options, chapter.chapter_text)
                             : book_text_in_script(options, chapter.chapter_text);
}

std::optional<std::string> conversion_refusal(const book_options& book,
                                              const std::optional<std::string>& asked) {
  // The names are compared exactly, so a book at "none" also refuses a request for "s2t".
  if (!asked || *asked == book.convert) return std::nullopt;
  return "本书的简繁转换是 " + book.convert + "（" +
         std::string(chinese_script_description(book.convert)) + "），与 --convert " + *asked +
         " 不同：同一本书不能混用两种字形，本书未更新。";
}

std::string book_language(const book_options& options, std::string_view site_language) {
  // Empty when the conversion sets no language of its own; the site's then stands.
  const std::string_view language = chinese_script_language(options.convert);
  return std::string(language.empty() ? site_language : language);
}

}  // namespace qorel
