#pragma once
// A console that prints nothing, so that a measurement holds no growing transcript.

#include <string>
#include <string_view>

#include "platform/console.h"

namespace qorel::bench {

class silent_console final : public console_device {
 public:
  std::string read_line() override { throw input_ended(); }
  void write(std::string_view) override {}
  void clear_screen() override {}
  void clear_stdin() override {}
  bool is_terminal() const override { return false; }
};

}  // namespace qorel::bench
