/*
 * Checks path encoding, decoding, resolving and relating with literal inputs and exact results,
 * touching no files. The tables hold the edge cases: leaving the root, empty input, and folders
 * with equal names.
 */
#include "epub/href.h"

#include <gtest/gtest.h>

namespace qorel {
namespace {

TEST(Href, EncodesOnlyWhatAUrlPathCannotHold) {
  EXPECT_EQ(encode_href_path("text/chapter_1_2.xhtml"), "text/chapter_1_2.xhtml");
  EXPECT_EQ(encode_href_path("a b%c#d?e.xhtml"), "a%20b%25c%23d%3Fe.xhtml");
  EXPECT_EQ(encode_href_path("第一章.xhtml"), "%E7%AC%AC%E4%B8%80%E7%AB%A0.xhtml");
}

TEST(Href, DecodingUndoesEncodingAndCutsFragmentAndQuery) {
  // "+" is in the list because it must stay a plus sign and not turn into a space, as it would in
  // form data.
  for (std::string name : {"a b%c.xhtml", "第一章.xhtml", "x/y+z.css"}) {
    EXPECT_EQ(decode_href_path(encode_href_path(name)), name);
  }
  EXPECT_EQ(decode_href_path("Text/Chapter%201.xhtml#p3"), "Text/Chapter 1.xhtml");
  EXPECT_EQ(decode_href_path("a.xhtml?x=1"), "a.xhtml");
  // Broken escapes come back unchanged instead of being dropped or failing.
  EXPECT_EQ(decode_href_path("bad%zz%4"), "bad%zz%4");
}

TEST(Href, ResolvesRelativePathsInsideTheContainerOnly) {
  struct row {
    const char* base;
    const char* relative;
    std::optional<std::string> expected;
  };
  // The "EPUB" + ".." row stays within the root but leaves no segment, and that also counts as no
  // path.
  const row rows[] = {
      {"EPUB", "chapter.xhtml", "EPUB/chapter.xhtml"},
      {"OPS/package", "../Text/c.xhtml", "OPS/Text/c.xhtml"},
      {"", "./a/./b.css", "a/b.css"},
      {"EPUB", "../../etc/passwd", std::nullopt},
      {"", "/etc/passwd", std::nullopt},
      {"EPUB", "", std::nullopt},
      {"EPUB", "..", std::nullopt},
  };
  for (const row& r : rows) {
    EXPECT_EQ(resolve_path(r.base, r.relative), r.expected) << r.base << " + " << r.relative;
  }
}

TEST(Href, HrefBetweenDocumentsClimbsOnlyAsFarAsNeeded) {
  struct row {
    const char* from;
    const char* target;
    const char* expected;
  };
  // In the last row the source has no folder, so the repeated "a" of the target must not be
  // shortened.
  const row rows[] = {
      {"nav.xhtml", "chapter_1_1.xhtml#top", "chapter_1_1.xhtml#top"},
      {"toc/nav.xhtml", "text/c.xhtml", "../text/c.xhtml"},
      {"text/nav.xhtml", "text/c.xhtml", "c.xhtml"},
      {"a/b/nav.xhtml", "a/c.xhtml", "../c.xhtml"},
      {"nav.xhtml", "a/a/c.xhtml", "a/a/c.xhtml"},
  };
  for (const row& r : rows) EXPECT_EQ(href_between(r.from, r.target), r.expected) << r.from;
}

}  // namespace
}  // namespace qorel
