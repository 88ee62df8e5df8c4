// The agreement gate: first-time and renewed dialogs, the record they write, and every state the
// record can be found in at start-up.

#include "shell/agreement.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "fake_site.h"
#include "platform/console.h"
#include "platform/files.h"
#include "shell/run_state.h"
#include "shell_test_support.h"

namespace qorel {
namespace {

using testing::agreement_record_text;
using testing::canned_reply;

// The date stands on the 4th line, the one agreement_date takes; the blank second line counts too.
constexpr const char* agreement_2024 = "# 协议\n\n生效日期\n2024-05-01\n\n正文。\n";
// The same layout with CR LF ends and another date, so a record of 2024-05-01 no longer matches
// it.
constexpr const char* agreement_2025 = "# 协议\r\n\r\n生效日期\r\n2025-01-01\r\n正文。\r\n";

// Runs check_eula against a fake site that serves agreement_2024 unless a test replaces "EULA.md".
// Base and members are set up before the constructor body, so the document is put in place last.
class AgreementGate : public testing::site_test {
 protected:
  AgreementGate() {
    site.set_document("EULA.md", {200, agreement_2024, "text/plain; charset=utf-8"});
  }

  void put_record(const std::string& content) const { write_bytes(process().eula_path, content); }
  // Nothing stands for a record that does not exist, which keeps it apart from an empty one.
  std::optional<std::string> record() const {
    if (!fs::exists(process().eula_path)) return std::nullopt;
    return read_file(process().eula_path);
  }
  // Runs the gate; the exit status when it ended the process.
  std::optional<int> run_gate() {
    // The gate ends the program by throwing program_exit, so a test can catch it and go on.
    // Nothing returned means check_eula came back, that is, the agreement is accepted.
    try {
      check_eula();
      return std::nullopt;
    } catch (const program_exit& exit) {
      return exit.status;
    }
  }

  testing::started_with_site started{site_endpoints};
  testing::fresh_home home;
};

TEST_F(AgreementGate, FirstStartShowsTheDocumentsAndRecordsTheAcceptance) {
  // Each document shown takes one more, empty answer for its Enter prompt. "YES" and "yes " are
  // refused because the dialog compares the answer exactly, without lowering or trimming it; "4"
  // names no document.
  console.answer("1")
      .answer("")
      .answer("2")
      .answer("")
      .answer("3")
      .answer("")
      .answer("YES")
      .answer("yes ")
      .answer("4")
      .answer("yes");
  EXPECT_EQ(run_gate(), std::nullopt);
  EXPECT_EQ(record(), agreement_record_text("yes", "2024-05-01"));

  const std::string menu =
      "在继续使用之前，请阅读并同意以下协议：\n"
      "1. 最终用户许可协议（EULA）\n"
      "2. GPLv3开源许可证 (3. 中文译本（无法律效力）)\n"
      "输入序号以查看对应协议，输入yes表示同意，输入no以退出程序。\n"
      "您可以随时在程序内撤回同意\n"
      "请输入：";
  const std::string invalid = "<clear>\n输入无效，请重新输入。\n";
  // The agreement ends in a line break and print adds its own, hence the blank line before the
  // Enter prompt. A wrong answer clears the screen before the message, so the message stays
  // visible above the next menu.
  EXPECT_EQ(console.text(),
            menu + "1\n<clear>\n" + agreement_2024 + "\n按Enter键继续...\n<clear>\n" +  //
                menu + "2\n<clear>\nGNU GENERAL PUBLIC LICENSE\nVersion 3, 29 June 2007\n\n" +
                "按Enter键继续...\n<clear>\n" +  //
                menu + "3\n<clear>\nGNU 通用公共许可证\n第三版\n\n按Enter键继续...\n<clear>\n" +
                menu + "YES\n" + invalid + menu + "yes \n" + invalid + menu + "4\n" + invalid +
                menu + "yes\n");
  // The next start with the same agreement passes silently.
  testing::scripted_console quiet;
  // The date on the record's 6th line now equals the 4th line of the fetched agreement, so
  // check_eula returns before any dialog.
  EXPECT_EQ(run_gate(), std::nullopt);
  EXPECT_EQ(quiet.text(), "");
}

TEST_F(AgreementGate, NoInTheFirstTimeDialogEndsWithoutARecord) {
  console.answer("no");
  EXPECT_EQ(run_gate(), 0);
  EXPECT_EQ(record(), std::nullopt);
  EXPECT_TRUE(console.text().ends_with("请输入：no\n感谢您的使用！\n"));
}

struct record_case {
  const char* name;
  std::optional<std::string> record;  // nullopt: no file
  bool first_time_dialog;             // otherwise a silent pass
};

TEST_F(AgreementGate, RecordStatesLeadToTheRightPath) {
  const std::string base = "eula_url: x\nlicense_url: y\nagreed: \n";
  const record_case cases[] = {
      {"accepted", base + "yes\neula_date: \n2024-05-01\n\n", false},
      {"accepted, CR LF", "a\r\nb\r\nc\r\nyes\r\nd\r\n2024-05-01\r\n\r\n", false},
      {"accepted, CR", "a\rb\rc\ryes\rd\r2024-05-01\r\r", false},
      {"withdrawn", base + "no\neula_date: \nNone\n\n", true},
      {"capital Yes", base + "Yes\neula_date: \n2024-05-01\n\n", true},
      {"short", "eula_url: x\nlicense_url: y\n", true},
      {"yes without date", base + "yes\neula_date: \n", true},
      {"empty", "", true},
      {"no record", std::nullopt, true},
  };
  for (const record_case& c : cases) {
    std::error_code ignored;
    // A case that went through the dialog leaves an accepted record behind; without the removal
    // "no record" would find it and pass silently.
    fs::remove(process().eula_path, ignored);
    if (c.record) put_record(*c.record);
    testing::scripted_console screen;
    // Queued for the silent cases as well, where it must stay unused: a dialog shown by mistake
    // would end normally and be caught by the screen text.
    screen.answer("yes");
    EXPECT_EQ(run_gate(), std::nullopt) << c.name;
    if (c.first_time_dialog) {
      // Only the first-time menu has this line, so it also rules out the renewed dialog.
      EXPECT_NE(screen.text().find("2. GPLv3开源许可证"), std::string::npos) << c.name;
      EXPECT_EQ(record(), agreement_record_text("yes", "2024-05-01")) << c.name;
    } else {
      EXPECT_EQ(screen.text(), "") << c.name;
      // A silent pass must not rewrite the record, not even to even out its CR or CR LF line ends.
      EXPECT_EQ(record(), c.record) << c.name;
    }
  }
}

// An acceptance at its place, but in a file far beyond any record: refused unread, named, and
// agreed to again, which writes a record of the usual size.
TEST_F(AgreementGate, ARecordBeyondItsBoundIsNamedAndAgreedToAgain) {
  const std::string accepted = agreement_record_text("yes", "2024-05-01");
  put_record(accepted + std::string(small_file_limit + 1 - accepted.size(), '\n'));
  console.answer("yes");
  EXPECT_EQ(run_gate(), std::nullopt);
  EXPECT_TRUE(
      console.text().starts_with("无法读取文件：" + path_string(process().eula_path) +
                                 "（文件过大，超过 4 MiB），需要重新同意最终用户许可协议。\n"
                                 "在继续使用之前，请阅读并同意以下协议："))
      << console.text();
  EXPECT_EQ(record(), accepted);
}

TEST_F(AgreementGate, ChangedAgreementAsksAgainOfferingOnlyTheAgreement) {
  put_record(agreement_record_text("yes", "2024-05-01"));
  // The status is 500 on purpose: the gate still uses the text that came with it.
  site.set_document("EULA.md", {500, agreement_2025, "text/plain; charset=utf-8"});
  // "2" is refused here because the renewed dialog offers neither licence; the empty answer closes
  // the agreement opened by "1".
  console.answer("2").answer("1").answer("").answer("yes");
  EXPECT_EQ(run_gate(), std::nullopt);
  // The new date is stored without the CR that ends its line in agreement_2025.
  EXPECT_EQ(record(), agreement_record_text("yes", "2025-01-01"));
  const std::string menu =
      "最终用户许可协议（EULA）已更新\n"
      "在继续使用之前，请阅读并同意以下协议：\n"
      "1. 最终用户许可协议（EULA）\n"
      "输入序号以查看对应协议，输入yes表示同意，输入no以退出程序。\n"
      "您可以随时在程序内撤回同意\n"
      "请输入：";
  EXPECT_EQ(console.text(), menu + "2\n<clear>\n输入无效，请重新输入。\n" + menu +
                                "1\n<clear>\n# 协议\n\n生效日期\n2025-01-01\n正文。\n\n" +
                                "按Enter键继续...\n<clear>\n" + menu + "yes\n");
  // The colour is looked for in the raw output, as the plain text compared above holds no colour
  // sequences.
  EXPECT_NE(console.raw().find(std::string(sgr_start(colour::yellow)) + "最终用户许可协议"),
            std::string::npos);
}

TEST_F(AgreementGate, NoToTheRenewedAgreementKeepsTheOldRecord) {
  put_record(agreement_record_text("yes", "2024-05-01"));
  site.set_document("EULA.md", {200, agreement_2025, "text/plain"});
  console.answer("no");
  // The dialog throws before record_acceptance is reached. The old date therefore stays in the
  // record and still differs from the site's, so the next start asks again.
  EXPECT_EQ(run_gate(), 0);
  EXPECT_EQ(record(), agreement_record_text("yes", "2024-05-01"));
}

TEST_F(AgreementGate, UnreachableOrDatelessAgreementEndsTheProgram) {
  // The Enter prompt carries its own line break here, and the echoed empty answer adds the second
  // one.
  const std::string failed = "获取最终用户许可协议失败，请检查网络连接\n按Enter键继续...\n\n";
  // An earlier acceptance does not help: check_eula fetches the agreement to compare dates even
  // when the record is good, so both rounds must end alike.
  for (bool accepted_before : {false, true}) {
    std::error_code ignored;
    fs::remove(process().eula_path, ignored);
    if (accepted_before) put_record(agreement_record_text("yes", "2024-05-01"));
    {
      // Too short to carry a date.
      site.set_document("EULA.md", {200, "# 协议\n\n只有三行\n", "text/plain"});
      testing::scripted_console screen;
      screen.answer("");
      // With three lines line_at finds no 4th one, and agreement_date takes the same way out as a
      // failed request.
      EXPECT_EQ(run_gate(), 0);
      EXPECT_EQ(screen.text(), failed);
    }
    {
      endpoints unreachable = site_endpoints;
      // Nothing is expected to listen on port 1 of the local machine, so the request itself fails.
      unreachable.doc_base_url = "http://127.0.0.1:1/docs/";
      const testing::started_with_site nowhere(unreachable);
      testing::scripted_console screen;
      screen.answer("");
      EXPECT_EQ(run_gate(), 0);
      EXPECT_EQ(screen.text(), failed);
    }
    // Neither failure may create a record or remove the one that was there.
    EXPECT_EQ(fs::exists(process().eula_path), accepted_before);
  }
}

TEST(AgreementRecord, WithdrawalWritesNoAndNone) {
  testing::fresh_home home;
  write_agreement_record("no", "None");
  EXPECT_EQ(read_file(process().eula_path), agreement_record_text("no", "None"));
}

}  // namespace
}  // namespace qorel
