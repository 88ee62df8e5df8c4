/*
 * Runs the search dialogue in two nested loops: the outer one asks for a keyword and lists the
 * results, the inner one asks for a choice until it is valid or "r" leads back to the outer loop.
 * A failed search is reported and only starts the outer loop again, while Ctrl+C ends both.
 */
#include "shell/book_search.h"

#include <vector>

#include "platform/console.h"
#include "platform/http.h"
#include "platform/interrupt.h"
#include "shell/answers.h"
#include "shell/run_state.h"
#include "site/keyword_search.h"

namespace qorel {

std::optional<std::vector<found_book>> find_books(const std::string& keyword) {
  try {
    return search_site(keyword, process().site);
  } catch (const http_timeout& e) {
    print_red(std::string("搜索请求失败：") + e.what());
  } catch (const http_error& e) {
    print_red(std::string("搜索请求失败：") + e.what());
  } catch (const unreadable_search_reply& e) {
    print_red(std::string("无法读取搜索结果（") + e.what() + "），请重新搜索。");
  }
  // Differs from an empty list, which is a successful search and still leads to the choice prompt.
  return std::nullopt;
}

std::optional<std::string> search() {
  try {
    for (;;) {
      const std::string keyword = read_line("请输入搜索关键词（按下Ctrl+C返回）：");
      const std::optional<std::vector<found_book>> books = find_books(keyword);
      if (!books) continue;
      for (std::size_t i = 0; i < books->size(); ++i) {
        const found_book& b = (*books)[i];
        print(std::to_string(i + 1) + ". 名称：" + b.name + " 作者：" + b.author + " ID：" + b.id +
              " 字数：" + b.word_count);
      }
      for (;;) {
        const std::string answer = read_line("请选择一个结果, 输入r以重新搜索：");
        if (answer == "r") {
          clear_screen();
          break;
        }
        // With an empty list no number is accepted, so the index stays in range.
        if (auto chosen = numbered_choice(answer, books->size())) return (*books)[*chosen - 1].id;
        print("输入无效，请重新输入。");
      }
    }
  } catch (const user_interrupt&) {
    return std::nullopt;
  }
}

}  // namespace qorel
