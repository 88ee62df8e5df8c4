// The program as a reader gets it: installed with `cmake --install` under a prefix of its own,
// and unpacked from the Debian package. Either way the installed program finds its assets from
// its own folder and makes an EPUB book in a working folder that holds no `assets`.

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "fake_site.h"
#include "font_contents.h"
#include "piped_run.h"
#include "platform/files.h"
#include "scratch_folder.h"
#include "shell/run_state.h"
#include "terminal_run.h"
#include "test_system.h"
#include "zip_contents.h"

namespace qorel {
namespace {

constexpr const char* font_name = "HarmonyOS_Sans_SC_Regular.ttf";  // the name inside books

// Runs `command` through the shell to its end, however long a busy machine takes (ctest's
// time-out guards against a hang), its output in `log`; whether it ended with status 0.
bool runs_to_success(const std::vector<std::string>& command, const fs::path& log) {
  std::string line;
  for (const std::string& word : command) {
    line += " '";
    for (char c : word) line += c == '\'' ? std::string("'\\''") : std::string(1, c);
    line += "'";
  }
  line += " >'" + path_string(log) + "' 2>&1";
  return std::system(line.c_str()) == 0;
}

class InstalledProgram : public ::testing::Test {
 protected:
  void SetUp() override { QOREL_SKIP_ON_WINDOWS("installs and packages are made on Linux"); }

  testing::piped_result run(const fs::path& program, const std::vector<std::string>& arguments) {
    testing::piped_result result =
        testing::piped_run(path_string(program), arguments, home.path(), work.path());
    EXPECT_TRUE(result.started) << path_string(program);
    return result;
  }

  // Every file a reader needs, under the prefix `root`.
  static void expect_installed_files(const fs::path& root) {
    for (const char* name :
         {"bin/qorel", "share/qorel/page_styles.css", "share/qorel/stylesheet.css",
          "share/qorel/FONT-LICENSE.txt", "share/doc/qorel/LICENSE", "share/man/man1/qorel.1.gz"})
      EXPECT_TRUE(fs::is_regular_file(root / name)) << name << " is missing under " << root;
  }

  // The program in `bin` answers --version, and the testbed put beside it (the same program,
  // pointed at the fake site) makes an EPUB book whose font is a subset of the system's CJK
  // font holding the book's characters.
  void expect_epub_from(const fs::path& bin) {
    const testing::piped_result version = run(bin / "qorel", {"--version"});
    EXPECT_EQ(version.status, 0) << version.err;
    EXPECT_NE((version.out + version.err).find(qorel::version), std::string::npos)
        << version.out << version.err;

    const fs::path testbed = bin / "qorel_testbed";
    fs::copy_file(QOREL_TESTBED_PATH, testbed, fs::copy_options::overwrite_existing);
    testing::accept_agreement(site, home.path());
    std::vector<std::string> arguments = testing::testbed_options(site);
    for (const char* argument :
         {"--pause-scale", "0", "download", "7001", "--format", "epub", "--output", "book.epub"})
      arguments.emplace_back(argument);
    ASSERT_FALSE(fs::exists(work.path() / "assets"));
    const testing::piped_result download = run(testbed, arguments);
    ASSERT_EQ(download.status, 0) << download.err;

    std::optional<std::string> font;
    for (const testing::zip_entry& entry : testing::read_zip(path_string(work / "book.epub")))
      if (entry.name.ends_with(std::string("fonts/") + font_name)) font = entry.data;
    ASSERT_TRUE(font.has_value()) << "the book holds no font";
    const std::set<char32_t> characters = testing::font_characters(*font);
    EXPECT_TRUE(characters.contains(U'简') && characters.contains(U'介')) << characters.size();
  }

  testing::fake_site site;
  testing::scratch_folder home{"installed-home"};
  testing::scratch_folder work{"installed-work"};
};

TEST_F(InstalledProgram, WorksUnderAnyPrefix) {
  // A prefix unlike the configured one, with a blank and Chinese in its name.
  const testing::scratch_folder prefix("installed prefix 安装");
  const fs::path log = work / "install.log";
  ASSERT_TRUE(runs_to_success(
      {QOREL_CMAKE_COMMAND, "--install", QOREL_BINARY_DIR, "--prefix", path_string(prefix.path())},
      log))
      << read_file(log);
  fs::remove(log);
  expect_installed_files(prefix.path());
  expect_epub_from(prefix.path() / "bin");
}

TEST_F(InstalledProgram, WorksFromTheDebianPackage) {
  const std::string dpkg_deb = QOREL_DPKG_DEB_COMMAND;
  if (dpkg_deb.empty()) GTEST_SKIP() << "dpkg-deb is not installed";
  const testing::scratch_folder packages("deb");
  const fs::path log = packages / "cpack.log";
  ASSERT_TRUE(runs_to_success(
      {QOREL_CPACK_COMMAND, "-G", "DEB", "--config",
       std::string(QOREL_BINARY_DIR) + "/CPackConfig.cmake", "-B", path_string(packages.path())},
      log))
      << read_file(log);

  // qorel_<version>_<architecture>.deb
  const std::string stem = "qorel_" + std::string(qorel::version.substr(1)) + "_";
  fs::path deb;
  for (const auto& entry : fs::directory_iterator(packages.path())) {
    const std::string name = path_string(entry.path().filename());
    if (name.starts_with(stem) && name.ends_with(".deb")) deb = entry.path();
  }
  ASSERT_FALSE(deb.empty()) << "no " << stem << "*.deb in " << packages.path() << "\n"
                            << read_file(log);

  // The runtime packages of the linked libraries, and of the data read at run time.
  const testing::piped_result depends = run(dpkg_deb, {"-f", path_string(deb), "Depends"});
  ASSERT_EQ(depends.status, 0) << depends.err;
  for (const char* library : {"libcurl", "libxml2", "libzip", "libpugixml", "libyaml-cpp", "libssl",
                              "libopencc-data", "fonts-noto-cjk"})
    EXPECT_NE(depends.out.find(library), std::string::npos) << library << " in " << depends.out;

  const testing::scratch_folder root("deb-root");
  const testing::piped_result unpack =
      run(dpkg_deb, {"-x", path_string(deb), path_string(root.path())});
  ASSERT_EQ(unpack.status, 0) << unpack.err;
  expect_installed_files(root.path() / "usr");
  expect_epub_from(root.path() / "usr" / "bin");
}

}  // namespace
}  // namespace qorel
