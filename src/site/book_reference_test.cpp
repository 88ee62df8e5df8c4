/*
 * Pins down how book and chapter ids are read from text and links, how addresses are resolved, and
 * which endpoints count as placeholders. Most tests walk a table of inputs and expected results
 * and stream the input into the failure message, so a broken row names itself. The expectations do
 * not stop a test, and one run therefore shows the failing rows together. The code works on
 * strings alone and needs no network.
 */
#include "site/book_reference.h"

#include <gtest/gtest.h>

#include "site/endpoints.h"

namespace qorel {
namespace {

// Google Test constructs a new fixture for each test, so a test may change `site` without
// affecting the others.
class BookReference : public ::testing::Test {
 protected:
  BookReference() {
    site.site_origin = "https://www.novels.example";
    site.share_link_host = "share.reader.example";
  }

  endpoints site;
};

// `id` is the empty string in the rows whose outcome carries no id, matching the default of
// `book_reference`.
struct reference_case {
  const char* text;
  reference_outcome outcome;
  const char* id;
};

// Short names for the three outcomes keep each row of the table on one line.
constexpr auto id = reference_outcome::book_id;
constexpr auto unusable = reference_outcome::link_not_recognisable;
constexpr auto other = reference_outcome::not_recognised;

TEST_F(BookReference, TurnsIdsAndLinksIntoBookIds) {
  // The rows also fix the order of the rules: in the one with both kinds of link, the page link's
  // "456" wins although the share link stands first. The twenty-digit id is above the signed
  // 64-bit range and would be lost if ids were turned into such numbers.
  const reference_case cases[] = {
      {"123", id, "123"},
      {"0007", id, "0007"},
      {"", other, ""},
      {" 123", other, ""},  // nothing is trimmed here
      {"12a", other, ""},
      {"\xEF\xBC\x91\xEF\xBC\x92", other, ""},  // full-width digits are not digits
      {"https://www.novels.example/page/123", id, "123"},
      {"https://www.novels.example/page/123?from=share&x=9", id, "123"},
      {"see www.novels.example/page/12345678901234567890 now", id, "12345678901234567890"},
      {"https://www.novels.example/page/abc", unusable, ""},
      {"https://www.novels.example/page/", unusable, ""},
      {"www.novels.example/page/x www.novels.example/page/77", id, "77"},
      {"https://share.reader.example/s?book_id=123&uid=1", id, "123"},
      {"https://share.reader.example/s?uid=1&book_id=123", unusable, ""},
      {"https://share.reader.example/s?book_id=&book_id=55&", id, "55"},
      {"share.reader.example?book_id=9& www.novels.example/page/456", id, "456"},
      {"https://other.example/page/123", other, ""},
      {"https://www.novels.example/book/123", other, ""},
  };
  for (const auto& c : cases) {
    auto reference = parse_book_reference(c.text, site);
    EXPECT_EQ(reference.outcome, c.outcome) << c.text;
    EXPECT_EQ(reference.id, c.id) << c.text;
  }
}

TEST_F(BookReference, UsesHostAndPortOfAnOriginWithAPort) {
  // The port is part of the marker, so port 9090 on the same host is not recognised; the text
  // holds no share host either and ends as `other`.
  site.site_origin = "http://localhost:8080";
  EXPECT_EQ(parse_book_reference("http://localhost:8080/page/42", site).id, "42");
  EXPECT_EQ(parse_book_reference("http://localhost:9090/page/42", site).outcome, other);
  EXPECT_EQ(book_page_url("42", site), "http://localhost:8080/page/42");
}

TEST_F(BookReference, BuildsTheCanonicalPageAddress) {
  EXPECT_EQ(book_page_url("123", site), "https://www.novels.example/page/123");
}

// Covers a first "/reader/" without digits, which must not hide a later one that has them, and
// digits behind a different path, which must not count.
TEST(ChapterId, IsTakenFromTheReaderPathOfALink) {
  struct {
    const char* href;
    std::optional<std::string> expected;
  } const cases[] = {
      {"/reader/456", "456"},           {"https://www.novels.example/reader/456?enter=1", "456"},
      {"/reader/x/reader/789/", "789"}, {"/reader/", std::nullopt},
      {"/chapter/456", std::nullopt},   {"", std::nullopt},
  };
  // Optionals are compared here, so a missing id is told apart from an empty one.
  for (const auto& c : cases) EXPECT_EQ(chapter_id_from_href(c.href), c.expected) << c.href;
}

// Here the link is resolved first, so relative links work and the path need not contain
// "/reader/". In "/r/v2/55" the "2" does not count because a letter, not the slash, stands before
// it.
TEST(ChapterId, ByTheUpdateRuleIsTheFirstSlashDigitRunOfTheResolvedLink) {
  const std::string page = "https://www.novels.example/page/123";
  struct {
    const char* href;
    std::optional<std::string> expected;
  } const cases[] = {
      {"/reader/456", "456"},
      {"../reader/456", "456"},
      {"789", "789"},  // resolved to /page/789
      {"https://m.novels.example/r/v2/55", "55"},
      {"?x=1", "123"},  // the page address itself
      {"https://m.novels.example/reader/", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(resolved_chapter_id(page, c.href), c.expected) << c.href;
}

TEST(ResolveUrl, FollowsTheExamplesOfRfc3986) {
  // The base has a directory, a last segment with ";p" and a query, so a row shows which of them
  // the reference keeps or replaces.
  const char* base = "http://a/b/c/d;p?q";
  // The rows reach each branch of `resolve_url`: own scheme, own authority, empty path, path from
  // the root and relative path. "../../../g" climbs further than the base is deep and stops at the
  // root, while "g?y/./x" shows that dots in a query are left alone.
  struct {
    const char* reference;
    const char* expected;
  } const cases[] = {
      {"g:h", "g:h"},
      {"g", "http://a/b/c/g"},
      {"./g", "http://a/b/c/g"},
      {"g/", "http://a/b/c/g/"},
      {"/g", "http://a/g"},
      {"//g", "http://g"},
      {"?y", "http://a/b/c/d;p?y"},
      {"g?y", "http://a/b/c/g?y"},
      {"#s", "http://a/b/c/d;p?q#s"},
      {"g#s", "http://a/b/c/g#s"},
      {";x", "http://a/b/c/;x"},
      {"", "http://a/b/c/d;p?q"},
      {".", "http://a/b/c/"},
      {"..", "http://a/b/"},
      {"../g", "http://a/b/g"},
      {"../..", "http://a/"},
      {"../../../g", "http://a/g"},
      {"/./g", "http://a/g"},
      {"/../g", "http://a/g"},
      {"g.", "http://a/b/c/g."},
      {"..g", "http://a/b/c/..g"},
      {"./../g", "http://a/b/g"},
      {"g/./h", "http://a/b/c/g/h"},
      {"g/../h", "http://a/b/c/h"},
      {"g;x=1/../y", "http://a/b/c/y"},
      {"g?y/./x", "http://a/b/c/g?y/./x"},
      {"http:g", "http:g"},
  };
  for (const auto& c : cases) EXPECT_EQ(resolve_url(base, c.reference), c.expected) << c.reference;
  // This base has an authority but no path, the case in which `merge_paths` has to supply the
  // slash; the base of the table cannot reach it.
  EXPECT_EQ(resolve_url("http://a", "g"), "http://a/g");
}

TEST(HasPlaceholderEndpoint, TellsTheConfigureTimePlaceholdersFromRealHosts) {
  // Hosts under ".test" are expected to pass as real, as is localhost with a port below.
  const endpoints real{
      "https://novels.test",   "https://api.novels.test",
      "share.novels.test",     "https://code.test/api/v5/repos/a/b/releases/latest",
      "https://code.test/a/b", "https://code.test/a/b/raw/main/"};
  EXPECT_FALSE(has_placeholder_endpoint(real));
  EXPECT_FALSE(
      has_placeholder_endpoint({"http://localhost:8080", "http://localhost:8080", "share.localhost",
                                "http://localhost:8080/release", "http://localhost:8080/page",
                                "http://localhost:8080/doc/"}));
  // Each later check starts again from `real` and changes one field, so the result can be put down
  // to that field. This one adds capitals and a port, neither of which may hide the placeholder.
  endpoints one_left = real;
  one_left.doc_base_url = "https://code.qorel-downloader.EXAMPLE:443/raw/main/";
  EXPECT_TRUE(has_placeholder_endpoint(one_left));
  one_left = real;
  one_left.content_api_origin = "https://api.qorel-novels.example";
  EXPECT_TRUE(has_placeholder_endpoint(one_left));
  // The share-link host is never fetched from (the tests' fake site keeps a placeholder there).
  one_left = real;
  one_left.share_link_host = "share.qorel-reader.example";
  EXPECT_FALSE(has_placeholder_endpoint(one_left));
  // A name that merely contains the word is a real host.
  one_left = real;
  one_left.site_origin = "https://example.com";
  EXPECT_FALSE(has_placeholder_endpoint(one_left));
}

}  // namespace
}  // namespace qorel
