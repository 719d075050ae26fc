/*
 * Flattens a chain of nested exceptions into one text and reduces a type's mangled name to its
 * last unqualified part.
 */
#include "framework/core/exceptions.h"

#include <cxxabi.h>

#include <cstdlib>
#include <exception>
#include <memory>
#include <typeinfo>

namespace Korvel {

namespace {
// Recursion ends when rethrow_if_nested finds nothing nested and returns. Causes are listed from
// the outermost inwards; one that is not a std::exception ends the chain.
void AppendCauses(const std::exception& error, std::string& out) {
  try {
    std::rethrow_if_nested(error);
  } catch (const std::exception& inner) {
    out += "\n  caused by: ";
    out += inner.what();
    AppendCauses(inner, out);
  } catch (...) {
    out += "\n  caused by: an unknown error";
  }
}
}  // namespace

std::string DescribeWithCauses(const std::exception& error) {
  std::string out = error.what();
  AppendCauses(error, out);
  return out;
}

std::string SimpleTypeName(const std::type_info& type) {
  int status = 0;
  // The demangler allocates with malloc, so the pointer must be released with free.
  std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                   std::free);
  std::string name = status == 0 && demangled ? demangled.get() : type.name();
  // Drop template arguments, then every enclosing namespace or class.
  int depth = 0;
  std::string plain;
  for (char c : name) {
    // Depth rises before the copy and falls after it, so both brackets are dropped too:
    // "A::Box<B::C>" becomes "A::Box", then "Box".
    if (c == '<') ++depth;
    if (depth == 0) plain += c;
    if (c == '>') --depth;
  }
  const auto colon = plain.rfind("::");
  return colon == std::string::npos ? plain : plain.substr(colon + 2);
}

}  // namespace Korvel
