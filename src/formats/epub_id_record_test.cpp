#include "formats/epub_id_record.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace qorel {
namespace {

// The record of a book without options is the one line of earlier versions, byte for byte; one
// with options holds them after the id and gives them back.
TEST(EpubIdRecord, OptionsFollowTheIdOnlyWhenSetAndAreReadBack) {
  EXPECT_EQ(id_record_text("7001"), "qrid: '7001'\n");
  EXPECT_EQ(id_record_text("7001", /*as_number=*/true), "qrid: 7001\n");

  const recorded_options options = {{"convert", "s2t"}, {"note", "it's \"odd\"\n"}};
  for (const bool as_number : {false, true}) {
    SCOPED_TRACE(as_number ? "number" : "text");
    const std::string text = id_record_text("7001", as_number, options);
    EXPECT_TRUE(text.starts_with(id_record_text("7001", as_number))) << text;
    const book_id_record read = read_id_record(text);
    EXPECT_EQ(read.id, "7001");
    EXPECT_EQ(read.as_number, as_number);
    EXPECT_EQ(read.options, options);
  }
  EXPECT_TRUE(read_id_record("qrid: '7001'\n").options.empty());
}

TEST(EpubIdRecord, OptionsThatAreNoMappingOfTextsAreReported) {
  for (const std::string record :
       {"qrid: '7001'\noptions: s2t\n", "qrid: '7001'\noptions:\n  convert: [s2t]\n"}) {
    EXPECT_THROW(read_id_record(record), id_record_error) << record;
  }
}

}  // namespace
}  // namespace qorel
