// The program as a reader gets it: installed with `cmake --install` under a prefix of its own,
// and unpacked from the Debian package. Either way the installed program finds its assets from
// its own folder and makes an EPUB book in a working folder that holds no `assets`. The package
// is one Debian's tools accept, and its manual pages tell every command of `--help`.

#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "fake_site.h"
#include "font_contents.h"
#include "piped_run.h"
#include "platform/files.h"
#include "scratch_folder.h"
#include "shell/command_line.h"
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

// What `man` shows without its bold and underlined letters, which it writes as overstrikes
// (a character, a backspace, the character again or after "_"): each backspace takes back the
// whole UTF-8 character before it.
std::string without_overstrikes(const std::string& shown) {
  std::string text;
  for (char c : shown) {
    if (c != '\b') {
      text += c;
      continue;
    }
    while (!text.empty() && (static_cast<unsigned char>(text.back()) & 0xC0) == 0x80)
      text.pop_back();
    if (!text.empty()) text.pop_back();
  }
  return text;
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

  // Every file a reader needs, under the prefix `root`. An install under any prefix carries the
  // licences as files of their own; the Debian package has them all in its copyright file.
  enum class install_kind { prefix, debian_package };
  static void expect_installed_files(const fs::path& root, install_kind kind) {
    for (const char* name :
         {"bin/qorel", "share/qorel/page_styles.css", "share/qorel/stylesheet.css",
          "share/man/man1/qorel.1.gz", "share/man/zh_CN/man1/qorel.1.gz",
          "share/doc/qorel/copyright", "share/doc/qorel/changelog.Debian.gz"})
      EXPECT_TRUE(fs::is_regular_file(root / name)) << name << " is missing under " << root;
    for (const char* name : {"share/qorel/FONT-LICENSE.txt", "share/doc/qorel/LICENSE"})
      EXPECT_EQ(fs::is_regular_file(root / name), kind == install_kind::prefix)
          << name << " under " << root;
  }

  // The Debian package packed anew into `folder` (qorel_<version>-<revision>_<architecture>.deb).
  fs::path make_debian_package(const fs::path& folder) {
    const fs::path log = folder / "cpack.log";
    EXPECT_TRUE(runs_to_success(
        {QOREL_CPACK_COMMAND, "-G", "DEB", "--config",
         std::string(QOREL_BINARY_DIR) + "/CPackConfig.cmake", "-B", path_string(folder)},
        log))
        << read_file(log);
    const std::string stem = "qorel_" + std::string(qorel::version.substr(1)) + "-";
    for (const auto& entry : fs::directory_iterator(folder)) {
      const std::string name = path_string(entry.path().filename());
      if (name.starts_with(stem) && name.ends_with(".deb")) return entry.path();
    }
    ADD_FAILURE() << "no " << stem << "*.deb in " << folder << "\n" << read_file(log);
    return {};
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
  expect_installed_files(prefix.path(), install_kind::prefix);
  expect_epub_from(prefix.path() / "bin");
}

TEST_F(InstalledProgram, WorksFromTheDebianPackage) {
  const std::string dpkg_deb = QOREL_DPKG_DEB_COMMAND;
  if (dpkg_deb.empty()) GTEST_SKIP() << "dpkg-deb is not installed";
  const testing::scratch_folder packages("deb");
  const fs::path deb = make_debian_package(packages.path());
  ASSERT_FALSE(deb.empty());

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
  expect_installed_files(root.path() / "usr", install_kind::debian_package);
  expect_epub_from(root.path() / "usr" / "bin");
}

// What lintian checks and a Debian user expects of a package: a description of short lines, a
// machine-readable copyright file naming every licence it uses, a changelog for this version,
// and every compressed document made with gzip -9n (best compression, no name, no time stamp,
// so two builds make the same bytes). Where lintian is installed, it reports no error and no
// warning.
TEST_F(InstalledProgram, DebianPackageIsOneDebianAccepts) {
  const std::string dpkg_deb = QOREL_DPKG_DEB_COMMAND;
  if (dpkg_deb.empty()) GTEST_SKIP() << "dpkg-deb is not installed";
  const testing::scratch_folder packages("deb");
  const fs::path deb = make_debian_package(packages.path());
  ASSERT_FALSE(deb.empty());

  const testing::piped_result description = run(dpkg_deb, {"-f", path_string(deb), "Description"});
  ASSERT_EQ(description.status, 0) << description.err;
  std::istringstream description_lines(description.out);
  for (std::string line; std::getline(description_lines, line);)
    EXPECT_LE(line.size(), 80U) << line;

  const testing::scratch_folder root("deb-root");
  ASSERT_EQ(run(dpkg_deb, {"-x", path_string(deb), path_string(root.path())}).status, 0);
  const fs::path doc = root / "usr/share/doc/qorel";
  const std::string copyright = read_file(doc / "copyright");
  EXPECT_TRUE(copyright.starts_with(
      "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"));
  // Each licence a Files paragraph names has a paragraph of its own with its text.
  std::set<std::string> named;
  std::set<std::string> given;
  const std::regex licence_line("(?:^|\n)License: ([^\n]+)");
  std::size_t at = 0;
  while (at < copyright.size()) {
    std::size_t end = copyright.find("\n\n", at);
    if (end == std::string::npos) end = copyright.size();
    const std::string paragraph = copyright.substr(at, end - at);
    std::smatch licence;
    if (std::regex_search(paragraph, licence, licence_line))
      (paragraph.starts_with("Files:") ? named : given).insert(licence[1]);
    at = end + 2;
  }
  for (const char* licence : {"GPL-3", "OFL-1.1"})
    EXPECT_TRUE(named.contains(licence)) << licence << " in\n" << copyright;
  for (const std::string& licence : named)
    EXPECT_TRUE(given.contains(licence)) << "no text for " << licence;

  for (const char* name :
       {"usr/share/doc/qorel/changelog.Debian.gz", "usr/share/man/man1/qorel.1.gz",
        "usr/share/man/zh_CN/man1/qorel.1.gz"}) {
    const std::string gz = read_file(root / name);
    ASSERT_GE(gz.size(), 10U) << name;
    EXPECT_EQ(gz.substr(0, 3), std::string("\x1f\x8b\x08", 3)) << name;
    EXPECT_EQ(gz[3] & 0x08, 0) << name << " holds the compressed file's name";
    EXPECT_EQ(gz.substr(4, 4), std::string(4, '\0')) << name << " holds a time stamp";
    EXPECT_EQ(gz[8], 2) << name << " is not compressed with -9";
  }
  const std::string gzip = QOREL_GZIP_COMMAND;
  const testing::piped_result changelog =
      run(gzip, {"-dc", path_string(doc / "changelog.Debian.gz")});
  ASSERT_EQ(changelog.status, 0) << changelog.err;
  EXPECT_TRUE(changelog.out.starts_with("qorel (" + std::string(qorel::version.substr(1)) + "-"))
      << changelog.out;

  const std::string lintian = QOREL_LINTIAN_COMMAND;
  if (lintian.empty()) GTEST_SKIP() << "lintian is not installed";
  const testing::piped_result report = run(lintian, {path_string(deb)});
  std::istringstream report_lines(report.out);
  for (std::string line; std::getline(report_lines, line);)
    EXPECT_FALSE(line.starts_with("E:") || line.starts_with("W:")) << line;
}

// The manual pages, as `man` shows them: in English and in Chinese, without a warning of groff,
// each naming every command and option that `--help` names; the Chinese page's text flows
// without a blank put between two Chinese characters where the source breaks its lines.
TEST_F(InstalledProgram, ManualPagesTellEveryCommandInBothLanguages) {
  const std::string man = QOREL_MAN_COMMAND;
  if (man.empty()) GTEST_SKIP() << "man is not installed";
  const fs::path pages = to_path(QOREL_BINARY_DIR);
  std::set<std::string> words;
  const std::string usage = usage_text();
  const std::regex option("--[a-z][a-z-]*");
  for (std::sregex_iterator it(usage.begin(), usage.end(), option), end; it != end; ++it)
    words.insert(it->str());
  const std::regex command("\\n  qorel ([a-z]+)");
  for (std::sregex_iterator it(usage.begin(), usage.end(), command), end; it != end; ++it)
    words.insert((*it)[1]);
  ASSERT_TRUE(words.contains("download") && words.contains("--format")) << usage;

  for (const char* page : {"man-en/qorel.1.gz", "man-zh_CN/qorel.1.gz"}) {
    const testing::piped_result shown =
        run(man, {"--warnings", "-E", "UTF-8", "-l", "-Tutf8", path_string(pages / page)});
    ASSERT_EQ(shown.status, 0) << page << ": " << shown.err;
    EXPECT_EQ(shown.err, "") << page;
    const std::string text = without_overstrikes(shown.out);
    for (const std::string& word : words)
      EXPECT_NE(text.find(word), std::string::npos) << word << " is missing from " << page;
    for (const char* word : {"check", "list", "config", "--recheck", "--convert", "crontab",
                             "new_chapters", "updatable", "130", "qorel_data"})
      EXPECT_NE(text.find(word), std::string::npos) << word << " is missing from " << page;
  }
  const testing::piped_result chinese =
      run(man, {"-l", "-Tutf8", path_string(pages / "man-zh_CN/qorel.1.gz")});
  const std::string text = without_overstrikes(chinese.out);
  for (const char* heading : {"概要", "命令", "选项", "输出", "退出状态", "文件", "示例"})
    EXPECT_NE(text.find(heading), std::string::npos) << heading;
  // U+4E00 to U+9FFF in UTF-8: E4 B8 80 to E9 BF BF.
  const std::regex blank_between("[\xe4-\xe9][\x80-\xbf]{2} [\xe4-\xe9][\x80-\xbf]{2}");
  std::smatch found;
  EXPECT_FALSE(std::regex_search(text, found, blank_between)) << "\"" << found.str() << "\"";
}

}  // namespace
}  // namespace qorel
