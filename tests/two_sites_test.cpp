// Two fake sites in one process: each download and each update talks only to the site its
// request names, so nothing of one job's endpoints is left in the process for the next.

#include <gtest/gtest.h>

#include <string>

#include "modes/qorel_normal.h"
#include "platform/files.h"
#include "text_download_test_support.h"
#include "update/update_book.h"

namespace qorel {
namespace {

using testing::fake_site;
using testing::generated_book;

// The same book id on both sites, under another title on the second, so that a saved book
// shows which site its page came from.
class TwoSites : public testing::text_download_test {
 protected:
  TwoSites() {
    site.add_book(generated_book("7100", 3, 9001));
    testing::fake_book elsewhere = generated_book("7100", 3, 9001);
    elsewhere.title = "另一站之书";
    other.add_book(elsewhere);
  }

  // A download of book 7100 from `from`.
  download_request request_at(const fake_site& from) const {
    download_request request = request_for(from.origin() + "/page/7100");
    request.site = from.endpoint_settings();
    return request;
  }

  fake_site other;
};

TEST_F(TwoSites, EachDownloadIsServedByTheSiteItsRequestNames) {
  EXPECT_EQ(qorel_n(request_at(other), folders()).status, book_status::complete);
  EXPECT_EQ(qorel_n(request_at(site), folders()).status, book_status::complete);

  EXPECT_TRUE(exists(work / to_path("另一站之书.txt")));
  EXPECT_TRUE(exists(work / to_path("生成之书7100.txt")));
  for (const fake_site* each : {&site, &other}) {
    EXPECT_EQ(each->requests_to("/page/7100").size(), 1u);
    for (const char* chapter : {"9001", "9002", "9003"})
      EXPECT_EQ(each->chapter_requests(chapter), 1) << chapter;
  }
}

TEST_F(TwoSites, AnUpdateAsksTheSiteItsOptionsName) {
  ASSERT_EQ(qorel_n(request_at(other), folders()).status, book_status::complete);
  other.replace_book([] {
    testing::fake_book longer = generated_book("7100", 4, 9001);
    longer.title = "另一站之书";
    return longer;
  }());
  const std::size_t site_requests = site.requests().size();

  const update_options options{update_kind::unattended, {}, folders(), other.endpoint_settings()};
  const book_report report =
      update_book_at(work / to_path("另一站之书.txt"), book_format::text, options);
  EXPECT_EQ(report.status, book_status::complete);
  EXPECT_EQ(report.fetched, 1u);
  EXPECT_EQ(other.chapter_requests("9004"), 1);
  EXPECT_EQ(site.requests().size(), site_requests);
  EXPECT_TRUE(file(work / to_path("另一站之书.txt"))
                  .ends_with(two_paragraphs("第4章 无题", "这是第4章。")));
}

}  // namespace
}  // namespace qorel
