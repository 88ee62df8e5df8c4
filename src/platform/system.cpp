/*
 * Turns the runtime type of an exception into a readable name, falling back to the name typeid
 * gives when demangling is unavailable or fails.
 */
#include "platform/system.h"

#include <cstdlib>
#include <memory>
#include <typeinfo>
#if __has_include(<cxxabi.h>)
#include <cxxabi.h>
#endif

namespace qorel {

std::string type_name_of(const std::exception& failure) {
  const char* name = typeid(failure).name();
#if __has_include(<cxxabi.h>)
  int status = 0;
  // __cxa_demangle returns malloc'ed memory, so free must release it, not delete.
  std::unique_ptr<char, decltype(&std::free)> readable(
      abi::__cxa_demangle(name, nullptr, nullptr, &status), &std::free);
  if (status == 0 && readable) return readable.get();
#endif
  return name;
}

}  // namespace qorel
