// A whole book converted in-process against the fake site, so that it runs under Wine too.

#include <gtest/gtest.h>

#include <string>

#include "modes/qorel_normal.h"
#include "platform/files.h"
#include "site/book_reference.h"
#include "text_download_test_support.h"

namespace qorel {
namespace {

class ChineseScriptBookInProcess : public testing::text_download_test {};

// In-process, so that it runs under Wine too: the Windows build converts a whole book to the
// bytes the Linux build and OpenCC's own program make (the fixtures were made by `opencc` on
// Linux from the unconverted book).
TEST_F(ChineseScriptBookInProcess, TextBookEqualsTheFixtureOpenccMadeOnLinux) {
  for (const char* name : {"s2t", "s2twp", "s2hk"}) {
    SCOPED_TRACE(name);
    download_request request = request_for(book_page_url("7001", site_endpoints));
    request.options.convert = name;
    const fs::path folder = work / to_path(name);
    fs::create_directories(folder);
    request.save = given_location{folder};
    qorel_n(request, folders());
    EXPECT_TRUE(read_file(folder / to_path("測試之書.txt")) ==
                read_file(to_path(QOREL_SOURCE_DIR) / "tests" / "testdata" /
                          "chinese_script_books" / to_path(std::string("7001.") + name + ".txt")));
  }
}

}  // namespace
}  // namespace qorel
