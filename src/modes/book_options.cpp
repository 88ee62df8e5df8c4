#include "modes/book_options.h"

#include "site/chapter_fetch.h"

namespace qorel {
namespace {

constexpr const char* convert_name = "convert";

}  // namespace

recorded_options options_record(const book_options& options) {
  recorded_options record;
  if (options.convert != book_options{}.convert) record[convert_name] = options.convert;
  return record;
}

book_options options_from_record(const recorded_options& record) {
  book_options options;
  if (auto convert = record.find(convert_name); convert != record.end())
    options.convert = convert->second;
  return options;
}

void apply_book_options(const book_options& /*options*/, chapter_result& /*chapter*/) {
  // The conversion between Simplified and Traditional characters will be the first step here.
}

}  // namespace qorel
