// The composite formatter: "{0}", "{0} / {1}", "{1:0}", "{0,5:F2}", "{{" for a brace,
// with the standard numeric formats F, N, D, P, X, G, E and custom patterns of 0 # . , %.
// Invariant culture unless a culture is passed.
#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>

namespace platform {

// A malformed format string or an argument index beyond the list.
class FormatError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// A required argument (the format string itself) is missing.
class ArgumentNullError : public std::invalid_argument {
public:
  using std::invalid_argument::invalid_argument;
};

struct NumberCulture {
  char decimalSeparator = '.';
  char groupSeparator = ',';
  static const NumberCulture& Invariant();
};

class FormatArg {
public:
  enum class Kind { Null, Signed, Unsigned, Float, Double, Bool, Text };

  FormatArg(std::nullptr_t) : kind_(Kind::Null) {}
  FormatArg(bool value) : kind_(Kind::Bool), b_(value) {}
  template <typename T,
            std::enable_if_t<std::is_integral_v<T> && std::is_signed_v<T> && !std::is_same_v<T, bool>, int> = 0>
  FormatArg(T value) : kind_(Kind::Signed), i_(value) {}
  template <typename T,
            std::enable_if_t<std::is_integral_v<T> && std::is_unsigned_v<T> && !std::is_same_v<T, bool>, int> = 0>
  FormatArg(T value) : kind_(Kind::Unsigned), u_(value) {}
  template <typename T, std::enable_if_t<std::is_enum_v<T>, int> = 0>
  FormatArg(T value) : kind_(Kind::Signed), i_(static_cast<std::int64_t>(value)) {}
  FormatArg(float value) : kind_(Kind::Float), f_(value) {}
  FormatArg(double value) : kind_(Kind::Double), d_(value) {}
  FormatArg(const char* text) : kind_(text ? Kind::Text : Kind::Null), s_(text ? text : "") {}
  FormatArg(std::string_view text) : kind_(Kind::Text), s_(text) {}
  FormatArg(const std::string& text) : kind_(Kind::Text), s_(text) {}

  // Writes the argument with an optional format specifier (the part after ':').
  void AppendTo(std::string& out, std::string_view pattern, const NumberCulture& culture) const;

private:
  Kind kind_;
  union {
    bool b_;
    std::int64_t i_;
    std::uint64_t u_;
    float f_;
    double d_;
  };
  std::string_view s_;
};

std::string FormatArgs(std::string_view format, std::span<const FormatArg> args,
                       const NumberCulture& culture = NumberCulture::Invariant());
// The same into `out`, which is emptied first and keeps its capacity: a caller that formats the
// same kind of text again and again reuses one buffer. On a bad format `out` holds the text up to
// the fault when the error is thrown.
void FormatArgsTo(std::string& out, std::string_view format, std::span<const FormatArg> args,
                  const NumberCulture& culture = NumberCulture::Invariant());

template <typename... A>
std::string Format(std::string_view format, const A&... args) {
  const FormatArg list[] = {FormatArg(args)..., FormatArg(nullptr)};
  return FormatArgs(format, std::span<const FormatArg>(list, sizeof...(A)));
}

// A null format string throws ArgumentNullError.
template <typename... A>
std::string Format(const char* format, const A&... args) {
  if (format == nullptr) throw ArgumentNullError("Value cannot be null. (Parameter 'format')");
  return Format(std::string_view(format), args...);
}

// Format into `out` (emptied first, its capacity kept).
template <typename... A>
void FormatTo(std::string& out, std::string_view format, const A&... args) {
  const FormatArg list[] = {FormatArg(args)..., FormatArg(nullptr)};
  FormatArgsTo(out, format, std::span<const FormatArg>(list, sizeof...(A)));
}

template <typename... A>
std::string FormatIn(const NumberCulture& culture, std::string_view format, const A&... args) {
  const FormatArg list[] = {FormatArg(args)..., FormatArg(nullptr)};
  return FormatArgs(format, std::span<const FormatArg>(list, sizeof...(A)), culture);
}

// One value with a numeric format ("F0", "N0", "0.0", ...), as value.ToString(pattern).
std::string FormatNumber(double value, std::string_view pattern,
                         const NumberCulture& culture = NumberCulture::Invariant());
std::string FormatNumber(std::int64_t value, std::string_view pattern,
                         const NumberCulture& culture = NumberCulture::Invariant());
std::string ToString(float value);   // shortest text that reads back as the same float
std::string ToString(double value);  // shortest text that reads back as the same double

}  // namespace platform
