#include "encoding/chinese_script.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "encoding/chinese_script_dictionary.h"
#include "piped_run.h"
#include "platform/files.h"
#include "scratch_folder.h"

namespace qorel {
namespace {

fs::path testdata(std::string_view file) {
  return to_path(QOREL_SOURCE_DIR) / "src" / "encoding" / "testdata" / "chinese_script" /
         to_path(file);
}

fs::path dictionaries() {
  fs::path folder = chinese_script_dictionary_folder();
  EXPECT_FALSE(folder.empty()) << "no folder holds OpenCC's dictionaries";
  return folder;
}

// Each conversion of a chapter in one script: the text (written for these tests) has dialogue
// punctuation, rare and astral characters, full-width spaces, line breaks and about two
// thousand characters; the Traditional ones are what the oracle made of it.
struct conversion_case {
  const char* name;
  const char* input;
};
constexpr conversion_case cases[] = {
    {"s2t", "input.txt"},  {"s2tw", "input.txt"}, {"s2twp", "input.txt"}, {"s2hk", "input.txt"},
    {"t2s", "s2t.txt"},    {"t2tw", "s2t.txt"},   {"t2hk", "s2t.txt"},    {"tw2s", "s2tw.txt"},
    {"tw2sp", "s2tw.txt"}, {"hk2s", "s2hk.txt"},
};

// The fixtures were made on Linux by the `opencc` program: the Windows build must convert to
// the same bytes.
TEST(ChineseScript, EveryConversionMatchesTheFixtureMadeByOpenccOnLinux) {
  for (const conversion_case& c : cases) {
    SCOPED_TRACE(c.name);
    const chinese_script_converter converter(c.name, dictionaries());
    EXPECT_TRUE(converter.convert(read_file(testdata(c.input))) ==
                read_file(testdata(std::string(c.name) + ".txt")));
  }
}

// The live oracle, where it is installed: the converter adds and loses nothing against it.
TEST(ChineseScript, ConvertsByteForByteAsTheOpenccProgram) {
  const std::string opencc = QOREL_OPENCC_COMMAND;
  if (opencc.empty()) GTEST_SKIP() << "the opencc program is not installed";
  const testing::scratch_folder work("opencc");
  for (const char* name : {"s2t", "s2twp", "s2hk", "t2s", "tw2sp"}) {
    SCOPED_TRACE(name);
    // Lines with CR LF, a text without a final line break, and the whole chapter.
    const std::string chapter = read_file(testdata(name[0] == 's' ? "input.txt" : "s2tw.txt"));
    for (const std::string& text :
         {chapter, std::string("“头发干了吗？”她问。\r\n后来——他们没说话……"), chapter + "\n\n"}) {
      files().write(work / "in.txt", text, false);
      const testing::piped_result run =
          testing::piped_run(opencc,
                             {"-c", std::string(name) + ".json", "-i", work.file("in.txt"), "-o",
                              work.file("out.txt")},
                             work.path(), work.path());
      ASSERT_EQ(run.status, 0) << run.err;
      const chinese_script_converter converter(name, dictionaries());
      EXPECT_TRUE(converter.convert(text) == read_file(work / "out.txt"));
    }
  }
}

TEST(ChineseScript, KeepsBytesThatAreNotUtf8AndNulsAndConvertsAroundThem) {
  const chinese_script_converter converter("s2t", dictionaries());
  const std::string bad = "头发\xFF\xC3后来";
  EXPECT_EQ(converter.convert(bad), "頭髮\xFF\xC3後來");
  EXPECT_EQ(converter.convert(std::string("头发\0后来", 13)), std::string("頭髮\0後來", 13));
  EXPECT_EQ(converter.convert(""), "");
}

TEST(ChineseScript, NoneLeavesTheTextAsItIsWithoutDictionaries) {
  const chinese_script_converter converter("none", fs::path("no such folder"));
  converter.load();
  EXPECT_EQ(converter.convert("头发\xFF"), "头发\xFF");
}

TEST(ChineseScript, NamesAndDescriptions) {
  for (const char* name :
       {"s2t", "s2tw", "s2twp", "s2hk", "t2s", "tw2s", "tw2sp", "hk2s", "t2tw", "t2hk", "none"}) {
    EXPECT_TRUE(is_chinese_script_conversion(name)) << name;
    EXPECT_FALSE(chinese_script_description(name).empty()) << name;
  }
  EXPECT_EQ(chinese_script_description("s2tw"), "简体→繁体（台湾）");
  for (const char* name : {"", "S2T", "s2t.json", "jp2t", "../s2t"})
    EXPECT_FALSE(is_chinese_script_conversion(name)) << name;
  EXPECT_THROW(chinese_script_converter("s2t.json", dictionaries()),
               unknown_chinese_script_conversion);
}

TEST(ChineseScript, SeveralThreadsShareOneConverter) {
  const chinese_script_converter converter("s2twp", dictionaries());
  const std::string chapter = read_file(testdata("input.txt"));
  const std::string expected = read_file(testdata("s2twp.txt"));
  std::vector<std::string> results(4);
  std::vector<std::thread> threads;
  threads.reserve(results.size());
  for (std::string& result : results)
    threads.emplace_back([&converter, &chapter, &result] { result = converter.convert(chapter); });
  for (std::thread& thread : threads) thread.join();
  for (const std::string& result : results) EXPECT_TRUE(result == expected);
}

// A copy of the dictionaries of s2t, one file of which a case replaces or removes.
class DamagedDictionaries : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* file : {"s2t.json", "STPhrases.ocd2", "STCharacters.ocd2"})
      fs::copy_file(dictionaries() / file, folder_ / file);
  }
  // Loading reports the damage with the error callers tell apart, naming the file.
  void expect_refused(std::string_view file) {
    const chinese_script_converter converter("s2t", folder_.path());
    try {
      converter.load();
      ADD_FAILURE() << "loaded";
    } catch (const chinese_script_dictionary_error& e) {
      EXPECT_NE(std::string(e.what()).find(file), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find("简繁转换词典"), std::string::npos) << e.what();
    }
    EXPECT_THROW((void)converter.convert("头发"), chinese_script_dictionary_error);
  }
  std::string original(std::string_view file) { return read_file(dictionaries() / to_path(file)); }
  testing::scratch_folder folder_{"opencc-damaged"};
};

TEST_F(DamagedDictionaries, TheIntactCopyLoads) {
  const chinese_script_converter converter("s2t", folder_.path());
  EXPECT_EQ(converter.convert("头发"), "頭髮");
}

TEST_F(DamagedDictionaries, MissingConfigurationOrDictionary) {
  fs::remove(folder_ / "STCharacters.ocd2");
  expect_refused("STCharacters.ocd2");
  fs::remove(folder_ / "s2t.json");
  expect_refused("s2t.json");
}

TEST_F(DamagedDictionaries, ConfigurationThatIsNoJsonOrPointsOutsideItsFolder) {
  for (const std::string& json :
       {std::string("{\"segmentation\": "), std::string("[]"),
        std::string(
            R"({"segmentation": {"dict": {"type": "ocd2", "file": "../STPhrases.ocd2"}}})")}) {
    SCOPED_TRACE(json);
    files().write(folder_ / "s2t.json", json, false);
    expect_refused("s2t.json");
  }
}

// Cut at every tenth of its length, or with bytes of the value part changed: never read.
TEST_F(DamagedDictionaries, TruncatedOrAlteredOcd2) {
  const std::string whole = original("STPhrases.ocd2");
  for (std::size_t tenth = 0; tenth < 10; ++tenth) {
    SCOPED_TRACE(tenth);
    files().write(folder_ / "STPhrases.ocd2", whole.substr(0, whole.size() * tenth / 10), false);
    expect_refused("STPhrases.ocd2");
  }
  // The counts at the end of the file: value lengths that run past the values' text.
  std::string altered = whole;
  for (std::size_t i = altered.size() - 64; i < altered.size(); ++i) altered[i] = '\xFF';
  files().write(folder_ / "STPhrases.ocd2", altered, false);
  expect_refused("STPhrases.ocd2");
  files().write(folder_ / "STPhrases.ocd2", std::string("OPENCC_MARISA_0.2.5") + "garbage", false);
  expect_refused("STPhrases.ocd2");
}

TEST(ChineseScriptDictionary, EveryShippedOcd2PassesTheCheck) {
  for (const auto& entry : fs::directory_iterator(dictionaries())) {
    if (entry.path().extension() != ".ocd2") continue;
    SCOPED_TRACE(path_string(entry.path()));
    EXPECT_NO_THROW(check_ocd2_dictionary(read_file(entry.path()), "x"));
  }
}

}  // namespace
}  // namespace qorel
