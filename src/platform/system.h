#pragma once
// Facts about the system the program was built for, for the few places outside this folder
// whose behaviour or words differ by system.

#include <exception>
#include <string>

namespace qorel {

#ifdef _WIN32
inline constexpr bool windows_system = true;
#else
inline constexpr bool windows_system = false;
#endif

// The name of the dynamic type of `failure` as the source writes it ("qorel::file_error"), where
// the compiler can tell it; else the compiler's own name for it.
std::string type_name_of(const std::exception& failure);

}  // namespace qorel
