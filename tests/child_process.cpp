#include "child_process.h"

#ifdef _WIN32
#include <cwchar>
#include <mutex>
#endif

namespace qorel::testing {

bool is_shard_setting(std::string_view entry) {
  return entry.starts_with("GTEST_TOTAL_SHARDS=") || entry.starts_with("GTEST_SHARD_INDEX=");
}

#ifdef _WIN32

namespace {

std::wstring wide(const std::string& utf8) { return to_path(utf8).wstring(); }

// Appends `argument` quoted so that the child's parser gives it back unchanged: backslashes are
// doubled only where a quote follows them.
void append_argument(std::wstring& line, const std::wstring& argument) {
  if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
    line += argument;
    return;
  }
  line += L'"';
  std::size_t backslashes = 0;
  for (const wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    line.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
    backslashes = 0;
    line += c;
  }
  line.append(2 * backslashes, L'\\');
  line += L'"';
}

// The name of an environment entry "NAME=value", compared without regard to case as Windows
// does. Entries such as "=C:=C:\\folder" have a name that starts with "=".
std::string entry_name(std::string_view entry) {
  const std::size_t equals = entry.find('=', 1);
  std::string name(entry.substr(0, equals));
  for (char& c : name) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return name;
}

// This process's environment without the shard settings and the entries `variables` replace,
// then `variables`: a block of NUL-ended entries ended by one more NUL.
std::wstring child_environment(const std::vector<std::pair<std::string, std::string>>& variables) {
  std::wstring block;
  wchar_t* own = GetEnvironmentStringsW();
  for (const wchar_t* entry = own; *entry; entry += std::wcslen(entry) + 1) {
    const std::string narrow = path_string(fs::path(entry));
    bool replaced = false;
    for (const auto& [name, value] : variables)
      replaced = replaced || entry_name(narrow) == entry_name(name);
    if (!replaced && !is_shard_setting(narrow)) block.append(entry).push_back(L'\0');
  }
  FreeEnvironmentStringsW(own);
  for (const auto& [name, value] : variables) block += wide(name + "=" + value) + L'\0';
  block += L'\0';
  return block;
}

void close_all(std::initializer_list<HANDLE> handles) {
  for (const HANDLE h : handles) {
    if (h != nullptr && h != INVALID_HANDLE_VALUE) CloseHandle(h);
  }
}

// A pipe whose `child` end alone is inheritable.
bool make_pipe(HANDLE& ours, HANDLE& child, bool child_reads) {
  SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE read = nullptr;
  HANDLE write = nullptr;
  if (!CreatePipe(&read, &write, &inherited, 0)) return false;
  ours = child_reads ? write : read;
  child = child_reads ? read : write;
  SetHandleInformation(ours, HANDLE_FLAG_INHERIT, 0);
  return true;
}

// Inheritable handles exist only while a child is being started, one child at a time: a child
// started beside another would otherwise inherit the other's pipe ends and keep its pipes open.
std::mutex starting;

}  // namespace

std::wstring command_line(const fs::path& program, const std::vector<std::string>& arguments) {
  // The program's name is read up to the closing quote, without escapes; a path holds no quote.
  std::wstring line = L"\"" + program.wstring() + L"\"";
  for (const std::string& argument : arguments) {
    line += L' ';
    append_argument(line, wide(argument));
  }
  return line;
}

std::optional<child_handles> start_child(const child_setup& setup) {
  const fs::path program = fs::absolute(setup.program);
  std::wstring command = command_line(program, setup.arguments);
  std::wstring environment = child_environment(setup.variables);
  const std::wstring work = setup.work.empty() ? std::wstring() : setup.work.wstring();

  const std::lock_guard lock(starting);
  child_handles ours;
  HANDLE input = nullptr;
  HANDLE output = nullptr;
  HANDLE error = nullptr;
  const auto give_up = [&] {
    close_all({ours.input, ours.output, ours.error, input, output, error});
    return std::nullopt;
  };
  if (setup.input_pipe) {
    if (!make_pipe(ours.input, input, true)) return give_up();
  } else {
    SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    input = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited,
                        OPEN_EXISTING, 0, nullptr);
    if (input == INVALID_HANDLE_VALUE) return give_up();
  }
  if (!make_pipe(ours.output, output, false)) return give_up();
  if (setup.error_pipe && !make_pipe(ours.error, error, false)) return give_up();

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = input;
  startup.hStdOutput = output;
  startup.hStdError = setup.error_pipe ? error : output;
  PROCESS_INFORMATION started{};
  // Wine on a loaded machine now and then refuses a start that succeeds when asked again.
  bool ran = false;
  for (int attempt = 0; attempt < 3 && !ran; ++attempt)
    ran = CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, TRUE,
                         CREATE_UNICODE_ENVIRONMENT, environment.data(),
                         work.empty() ? nullptr : work.c_str(), &startup, &started) != 0;
  // The child's ends are the child's alone now: each pipe ends when the child ends.
  close_all({input, output, error});
  input = output = error = nullptr;
  if (!ran) return give_up();
  CloseHandle(started.hThread);
  ours.process = started.hProcess;
  return ours;
}

#endif

}  // namespace qorel::testing
