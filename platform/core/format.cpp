/*
 * Turns numbers and composite format strings into text. FormatArgsTo scans the format string and
 * hands each item to FormatArg::AppendTo, which reduces a number with a pattern to a Digits value:
 * a run of decimal digits plus a decimal exponent. FormatDigits then picks the layout, and Fixed,
 * Scientific or Custom rounds the digits with RoundTo and writes them out. Because rounding works
 * on decimal characters, halves behave as they look in print. Numbers without a pattern skip
 * Digits and take the shortest text instead. No mutable state is shared between calls.
 */
#include "platform/core/format.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace platform {

namespace {

constexpr const char* kBadFormat = "Input string was not in a correct format.";
constexpr const char* kBadIndex =
    "Index (zero based) must be greater than or equal to zero and less than the size of the argument list.";

// A finite non-negative value as significant decimal digits: value = 0.d1d2d3... x 10^exponent.
struct Digits {
  std::string digits;  // no leading zeros; empty means zero
  // Zero or negative for values below 0.1: 0.05 is digits "5" with exponent -1.
  int exponent = 0;
};

// Lets snprintf round to the wanted number of significant digits, then drops the point and
// trailing zeros. 1234.5 with 15 digits prints as 1.23450000000000e+03, which becomes digits
// "12345" and exponent 4. The magnitude must be finite and not negative, since only digit
// characters are picked up.
Digits ToDigits(double magnitude, int significant) {
  Digits d;
  if (magnitude == 0.0) return d;
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.*e", significant - 1, magnitude);
  // "d.dddde+XX"
  const char* p = buffer;
  for (; *p && *p != 'e'; ++p) {
    if (*p >= '0' && *p <= '9') d.digits.push_back(*p);
  }
  // Scientific notation has one digit before the point while Digits has none, hence the added 1.
  d.exponent = (*p == 'e') ? std::atoi(p + 1) + 1 : 1;
  while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
  return d;
}

// The exponent is taken from the full length before the trailing zeros go, so 1200 becomes "12"
// with exponent 4 and loses nothing.
Digits IntegerDigits(std::uint64_t magnitude) {
  Digits d;
  if (magnitude == 0) return d;
  d.digits = std::to_string(magnitude);
  d.exponent = static_cast<int>(d.digits.size());
  while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
  return d;
}

// Rounds half away from zero so that at most `decimals` digits follow the point.
void RoundTo(Digits& d, int decimals) {
  // Number of leading digits that survive. It can be negative when the value is far below the last
  // kept place: 0.004 has exponent -2, so one decimal gives -1 and the result is zero.
  const int keep = d.exponent + decimals;
  if (keep < 0) {
    d = Digits{};
    return;
  }
  if (keep >= static_cast<int>(d.digits.size())) return;
  // With keep at 0 the first digit alone decides: 0.05 to one decimal sees the 5, is cut to
  // nothing and then carries to "1" with exponent 0, which is 0.1.
  const bool up = d.digits[static_cast<std::size_t>(keep)] >= '5';
  d.digits.resize(static_cast<std::size_t>(keep));
  if (up) {
    int i = keep - 1;
    // Carries through trailing nines. 9.99 to one decimal keeps "99", turns it into "00", then
    // gains a leading 1 and a higher exponent, giving 10.
    while (i >= 0 && d.digits[static_cast<std::size_t>(i)] == '9') {
      d.digits[static_cast<std::size_t>(i)] = '0';
      --i;
    }
    if (i < 0) {
      d.digits.insert(d.digits.begin(), '1');
      ++d.exponent;
    } else {
      ++d.digits[static_cast<std::size_t>(i)];
    }
  }
  while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
  // Zero has one form, no digits and exponent 0. Callers test for empty digits to drop the minus
  // sign, and a leftover exponent would make IntegerPart print extra zeros.
  if (d.digits.empty()) d.exponent = 0;
}

char DigitAt(const Digits& d, int position) {  // position 0 is the first digit after the point's left
  // Positions outside the stored digits read as 0. That restores stripped trailing zeros and
  // supplies the zeros after the point in small values: for 0.05 the first decimal is position -1,
  // the second is position 0.
  if (position < 0 || position >= static_cast<int>(d.digits.size())) return '0';
  return d.digits[static_cast<std::size_t>(position)];
}

// Empty for values below 1, since the exponent is then zero or less. Each caller decides whether
// to put a 0 there.
std::string IntegerPart(const Digits& d) {
  std::string out;
  for (int i = 0; i < d.exponent; ++i) out.push_back(DigitAt(d, i));
  return out;
}

std::string FractionPart(const Digits& d, int decimals) {
  std::string out;
  for (int i = 0; i < decimals; ++i) out.push_back(DigitAt(d, d.exponent + i));
  return out;
}

// Places a separator wherever the count of digits still to come is a multiple of three, so 1234567
// becomes 1,234,567. Expects digits only; a sign would be counted as a digit.
std::string Group(const std::string& integer, char separator) {
  std::string out;
  const int n = static_cast<int>(integer.size());
  for (int i = 0; i < n; ++i) {
    if (i > 0 && (n - i) % 3 == 0) out.push_back(separator);
    out.push_back(integer[static_cast<std::size_t>(i)]);
  }
  return out;
}

std::string Fixed(Digits d, bool negative, int decimals, bool grouped, const NumberCulture& culture) {
  RoundTo(d, decimals);
  std::string integer = IntegerPart(d);
  if (integer.empty()) integer = "0";
  std::string out;
  // Tested after rounding, so -0.004 with two decimals prints 0.00 without a minus sign.
  if (negative && !d.digits.empty()) out.push_back('-');
  out += grouped ? Group(integer, culture.groupSeparator) : integer;
  if (decimals > 0) {
    out.push_back(culture.decimalSeparator);
    out += FractionPart(d, decimals);
  }
  return out;
}

// Writes one digit, the decimals and an exponent of at least three digits: 12345 with two decimals
// gives 1.23E+004. Zero has no leading digit to scale by, so it keeps exponent 0.
std::string Scientific(Digits d, bool negative, int decimals, char e, const NumberCulture& culture) {
  std::string out;
  if (negative && !d.digits.empty()) out.push_back('-');
  int exponent = 0;
  if (!d.digits.empty()) {
    // Round to decimals + 1 significant digits.
    Digits shifted = d;
    // Moves the point behind the first digit and remembers the true power of ten, so that
    // RoundTo's count of decimals means digits of the mantissa.
    exponent = shifted.exponent - 1;
    shifted.exponent = 1;
    RoundTo(shifted, decimals);
    if (shifted.exponent == 2) {  // 9.99 rounded up to 10
      ++exponent;
      shifted.exponent = 1;
    }
    d = shifted;
  } else {
    d.exponent = 1;
  }
  out.push_back(DigitAt(d, 0));
  if (decimals > 0) {
    out.push_back(culture.decimalSeparator);
    for (int i = 1; i <= decimals; ++i) out.push_back(DigitAt(d, i));
  }
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%c%c%03d", e, exponent < 0 ? '-' : '+', std::abs(exponent));
  out += buffer;
  return out;
}

// Shortest round-trip text in the runtime's style ("1.5", "1E+20", "1E-05").
template <typename T>
std::string Shortest(T value, const NumberCulture& culture) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
  char buffer[64];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  std::string text(buffer, result.ptr);
  const auto e = text.find('e');
  if (e != std::string::npos) {
    std::string mantissa = text.substr(0, e);
    int exponent = std::atoi(text.c_str() + e + 1);
    char tail[16];
    // Rewrites the exponent that to_chars wrote with a small e into a capital E, a sign and at
    // least two digits.
    std::snprintf(tail, sizeof tail, "E%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
    text = mantissa + tail;
  }
  if (culture.decimalSeparator != '.') {
    for (char& c : text) {
      if (c == '.') c = culture.decimalSeparator;
    }
  }
  return text;
}

// Reads the number after the format letter: "F2" gives 2, and "F" alone gives the fallback.
// Returns -1 for a character that is not a digit or a value above 99; stopping there also keeps
// the sum from overflowing.
int ParsePrecision(std::string_view pattern, int fallback) {
  if (pattern.size() <= 1) return fallback;
  int value = 0;
  for (std::size_t i = 1; i < pattern.size(); ++i) {
    const char c = pattern[i];
    if (c < '0' || c > '9') return -1;
    value = value * 10 + (c - '0');
    if (value > 99) return -1;
  }
  return value;
}

// A standard format is one letter followed by nothing or by a number up to 99. Other text, such as
// "0.0" or "F100", is left to Custom. FormatDigits relies on this check, so its ParsePrecision
// calls never see -1.
bool IsStandardFormat(std::string_view pattern) {
  if (pattern.empty()) return false;
  // Clearing this bit turns a lower case ASCII letter into upper case.
  const char c = static_cast<char>(pattern[0] & ~0x20);
  if (c < 'A' || c > 'Z') return false;
  return ParsePrecision(pattern, 0) >= 0;
}

// Custom patterns: "0", "0.0", "#,0.##", "00%", literal text around the digits.
std::string Custom(Digits d, bool negative, std::string_view pattern, const NumberCulture& culture) {
  // Sections: "positive;negative;zero".
  std::string_view sections[3];
  // At most three sections are read; text after a third semicolon is ignored.
  int count = 0;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= pattern.size() && count < 3; ++i) {
    if (i == pattern.size() || pattern[i] == ';') {
      sections[count++] = pattern.substr(start, i - start);
      start = i + 1;
    }
  }
  std::string_view section = sections[0];
  bool explicitNegativeSection = false;
  // An empty negative section falls back to the first one with an automatic minus sign. A section
  // that is used must carry its own sign, so "0;(0)" shows -5 as (5).
  if (negative && count >= 2 && !sections[1].empty()) {
    section = sections[1];
    explicitNegativeSection = true;
  }

  // First pass over the section: count placeholders and find where the number starts and ends.
  // Literal text is later copied only from before the first placeholder and after the last one.
  int intZeros = 0, fracZeros = 0, fracDigits = 0;
  bool seenPoint = false, grouped = false, percent = false, anyDigit = false;
  std::size_t first = std::string_view::npos, last = 0;
  for (std::size_t i = 0; i < section.size(); ++i) {
    const char c = section[i];
    if (c == '0' || c == '#') {
      anyDigit = true;
      if (first == std::string_view::npos) first = i;
      last = i;
      if (seenPoint) {
        ++fracDigits;
        // Everything up to the last 0 after the point is mandatory. "0.0#" has two decimals of
        // which one is fixed, so 1 prints as 1.0 and 1.25 as 1.25.
        if (c == '0') fracZeros = fracDigits;
      } else if (c == '0') {
        ++intZeros;
      }
    } else if (c == '.' && first != std::string_view::npos && !seenPoint) {
      seenPoint = true;
      last = i;
    } else if (c == ',' && first != std::string_view::npos && !seenPoint) {
      grouped = true;
    } else if (c == '%') {
      percent = true;
    }
  }
  // Multiplies by 100 before rounding, so 0.256 with "0.0%" keeps its 6 and gives 25.6%. Zero must
  // keep exponent 0.
  if (percent && !d.digits.empty()) d.exponent += 2;
  RoundTo(d, fracDigits);
  // Chosen after rounding, so a small value that rounds to zero also takes this section. Its text
  // is returned as it stands, without filling placeholders.
  if (count >= 3 && d.digits.empty() && !sections[2].empty()) {
    return std::string(sections[2]);
  }
  // A pattern with only # before the point leaves this empty for values below 1; each 0 there
  // forces a digit. Padding comes before grouping so that added zeros are grouped too.
  std::string integer = IntegerPart(d);
  while (static_cast<int>(integer.size()) < intZeros) integer.insert(integer.begin(), '0');
  if (grouped) integer = Group(integer, culture.groupSeparator);
  std::string fraction = FractionPart(d, fracDigits);
  while (static_cast<int>(fraction.size()) > fracZeros && !fraction.empty() && fraction.back() == '0') {
    fraction.pop_back();
  }
  std::string number = integer;
  if (!fraction.empty()) {
    number.push_back(culture.decimalSeparator);
    number += fraction;
  }
  std::string out;
  if (negative && !d.digits.empty() && !explicitNegativeSection) out.push_back('-');
  // Without a placeholder the section is plain text and no number is written. This return must
  // come before the loops below, since first is still npos here.
  if (!anyDigit) {
    out += section;
    return out;
  }
  for (std::size_t i = 0; i < first; ++i) {
    if (section[i] != '\'' && section[i] != '"') out.push_back(section[i]);
  }
  out += number;
  for (std::size_t i = last + 1; i < section.size(); ++i) {
    const char c = section[i];
    if (c == '0' || c == '#' || c == ',' || c == '.' || c == '\'' || c == '"') continue;
    out.push_back(c);
  }
  return out;
}

// Chooses the layout for a number already split into digits and sign. The original value is used
// only where the digits do not serve: hexadecimal and the shortest round-trip text. Letters
// without a case of their own fall through to Custom, so "M0" shows 7 as M7.
std::string FormatDigits(const Digits& d, bool negative, bool isInteger, double original, std::string_view pattern,
                         const NumberCulture& culture) {
  if (IsStandardFormat(pattern)) {
    const char kind = pattern[0];
    const char upper = static_cast<char>(kind & ~0x20);
    switch (upper) {
      case 'F':
        return Fixed(d, negative, ParsePrecision(pattern, 2), false, culture);
      case 'N':
        return Fixed(d, negative, ParsePrecision(pattern, 2), true, culture);
      case 'P': {
        Digits scaled = d;
        // Zero is left alone because an exponent of 2 with no digits would print 00 before the
        // point.
        if (!scaled.digits.empty()) scaled.exponent += 2;
        return Fixed(scaled, negative, ParsePrecision(pattern, 2), true, culture) + " %";
      }
      case 'E':
        return Scientific(d, negative, ParsePrecision(pattern, 6), kind == 'e' ? 'e' : 'E', culture);
      case 'D':
        if (isInteger) {
          std::string digits = IntegerPart(d);
          if (digits.empty()) digits = "0";
          // The width counts digits and not the sign: -5 with "D3" gives -005.
          const int width = ParsePrecision(pattern, 0);
          while (static_cast<int>(digits.size()) < width) digits.insert(digits.begin(), '0');
          return (negative && !d.digits.empty() ? "-" : "") + digits;
        }
        throw FormatError("Format specifier was invalid.");
      case 'X':
        if (isInteger) {
          char buffer[32];
          std::snprintf(buffer, sizeof buffer, kind == 'x' ? "%llx" : "%llX",
                        static_cast<unsigned long long>(static_cast<std::int64_t>(original)));
          std::string digits = buffer;
          const int width = ParsePrecision(pattern, 0);
          while (static_cast<int>(digits.size()) < width) digits.insert(digits.begin(), '0');
          return digits;
        }
        throw FormatError("Format specifier was invalid.");
      case 'G':
      case 'R':
        // A number after R has no effect, while one after G sets the significant digits.
        if (pattern.size() == 1 || upper == 'R') {
          if (isInteger) return Fixed(d, negative, 0, false, culture);
          return Shortest(original, culture);
        } else {
          const int precision = std::max(1, ParsePrecision(pattern, 0));
          Digits rounded = d;
          if (!rounded.digits.empty()) {
            // May be negative, which rounds to the left of the point. The sum in RoundTo then
            // keeps exactly the wanted count: 1234.5 with "G3" keeps 123.
            const int decimals = precision - rounded.exponent;
            RoundTo(rounded, decimals);
          }
          // Read after rounding, since a carry can raise it: 999.5 with "G3" becomes 1000, its
          // exponent reaches 3 and it prints as 1E+003.
          const int exponent = rounded.exponent - 1;
          if (!rounded.digits.empty() && (exponent >= precision || exponent < -5)) {
            const int decimals = std::max(0, static_cast<int>(rounded.digits.size()) - 1);
            return Scientific(rounded, negative, decimals, kind == 'g' ? 'e' : 'E', culture);
          }
          // Just enough decimals for the digits that are left, so no trailing zeros appear: 1.50
          // with "G3" prints 1.5.
          const int decimals = std::max(0, static_cast<int>(rounded.digits.size()) - rounded.exponent);
          return Fixed(rounded, negative, decimals, false, culture);
        }
      default:
        break;
    }
  }
  return Custom(d, negative, pattern, culture);
}

// A positive alignment pads on the left and a negative one on the right. Text that is already wide
// enough is never cut. Width is counted in bytes, not in visible characters.
void Pad(std::string& out, std::string&& text, int alignment) {
  const int width = std::abs(alignment);
  const int padding = width - static_cast<int>(text.size());
  if (padding > 0 && alignment > 0) out.append(static_cast<std::size_t>(padding), ' ');
  out += text;
  if (padding > 0 && alignment < 0) out.append(static_cast<std::size_t>(padding), ' ');
}

}  // namespace

const NumberCulture& NumberCulture::Invariant() {
  static const NumberCulture invariant{};
  return invariant;
}

std::string FormatNumber(double value, std::string_view pattern, const NumberCulture& culture) {
  // These have no decimal digits, so they are answered before ToDigits and the pattern is ignored.
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
  if (pattern.empty()) return Shortest(value, culture);
  // Rounding to 15 significant digits first hides binary noise: 2.675 is stored slightly below
  // that value, yet "F2" prints 2.68. The sign test leaves negative zero without a minus sign.
  return FormatDigits(ToDigits(std::fabs(value), 15), std::signbit(value) && value != 0.0, false, value, pattern,
                      culture);
}

std::string FormatNumber(std::int64_t value, std::string_view pattern, const NumberCulture& culture) {
  // Negating the lowest 64-bit value would overflow, so 1 is added before negation and again
  // afterwards in unsigned arithmetic.
  const std::uint64_t magnitude =
      value < 0 ? static_cast<std::uint64_t>(-(value + 1)) + 1 : static_cast<std::uint64_t>(value);
  if (pattern.empty()) return std::to_string(value);
  return FormatDigits(IntegerDigits(magnitude), value < 0, true, static_cast<double>(value), pattern, culture);
}

std::string ToString(float value) { return Shortest(value, NumberCulture::Invariant()); }
std::string ToString(double value) { return Shortest(value, NumberCulture::Invariant()); }

// Appends to out without clearing it. Null adds nothing, and Bool and Text ignore the pattern.
// Only the union member that matches kind_ may be read.
void FormatArg::AppendTo(std::string& out, std::string_view pattern, const NumberCulture& culture) const {
  switch (kind_) {
    case Kind::Null:
      return;
    case Kind::Bool:
      out += b_ ? "True" : "False";
      return;
    case Kind::Text:
      out += s_;
      return;
    case Kind::Signed:
      out += FormatNumber(i_, pattern, culture);
      return;
    case Kind::Unsigned:
      // Handled here and not through FormatNumber, whose signed parameter cannot hold the upper
      // half of the unsigned range.
      if (pattern.empty()) {
        out += std::to_string(u_);
      } else {
        out += FormatDigits(IntegerDigits(u_), false, true, static_cast<double>(u_), pattern, culture);
      }
      return;
    case Kind::Float:
      if (pattern.empty() || std::isnan(f_) || std::isinf(f_)) {
        out += Shortest(f_, culture);
      } else {
        // Single precision shows 7 significant digits before any rounding, as the runtime does.
        out += FormatDigits(ToDigits(std::fabs(static_cast<double>(f_)), 7), std::signbit(f_) && f_ != 0.0f, false, f_,
                            pattern, culture);
      }
      return;
    case Kind::Double:
      out += FormatNumber(d_, pattern, culture);
      return;
  }
}

std::string FormatArgs(std::string_view format, std::span<const FormatArg> args, const NumberCulture& culture) {
  std::string out;
  out.reserve(format.size() + 16 * args.size());
  FormatArgsTo(out, format, args, culture);
  return out;
}

void FormatArgsTo(std::string& out, std::string_view format, std::span<const FormatArg> args,
                  const NumberCulture& culture) {
  // Neither the format nor a text argument may point into out, because its contents are dropped
  // here before they are read.
  out.clear();
  const std::size_t n = format.size();
  std::size_t i = 0;
  while (i < n) {
    const char c = format[i];
    if (c == '}') {
      // A doubled brace stands for one brace; a single closing brace outside an item is an error.
      if (i + 1 < n && format[i + 1] == '}') {
        out.push_back('}');
        i += 2;
        continue;
      }
      throw FormatError(kBadFormat);
    }
    if (c != '{') {
      out.push_back(c);
      ++i;
      continue;
    }
    if (i + 1 < n && format[i + 1] == '{') {
      out.push_back('{');
      i += 2;
      continue;
    }
    // {index[,alignment][:pattern]}
    ++i;
    std::size_t index = 0;
    bool anyDigit = false;
    while (i < n && format[i] >= '0' && format[i] <= '9') {
      index = index * 10 + static_cast<std::size_t>(format[i] - '0');
      anyDigit = true;
      ++i;
      // Checked after each digit, so a long run of digits fails before the index can overflow. The
      // alignment below is bounded the same way.
      if (index > 1000000) throw FormatError(kBadFormat);
    }
    if (!anyDigit) throw FormatError(kBadFormat);
    while (i < n && format[i] == ' ') ++i;
    int alignment = 0;
    if (i < n && format[i] == ',') {
      ++i;
      while (i < n && format[i] == ' ') ++i;
      bool negativeAlign = false;
      if (i < n && format[i] == '-') {
        negativeAlign = true;
        ++i;
      }
      bool alignDigit = false;
      while (i < n && format[i] >= '0' && format[i] <= '9') {
        alignment = alignment * 10 + (format[i] - '0');
        alignDigit = true;
        ++i;
        if (alignment > 100000) throw FormatError(kBadFormat);
      }
      if (!alignDigit) throw FormatError(kBadFormat);
      if (negativeAlign) alignment = -alignment;
      while (i < n && format[i] == ' ') ++i;
    }
    std::string_view pattern;
    if (i < n && format[i] == ':') {
      const std::size_t patternStart = ++i;
      // The pattern runs to the first closing brace and so cannot contain one: "{0:0}}}" is an
      // item with pattern "0" followed by an escaped brace.
      while (i < n && format[i] != '}') {
        if (format[i] == '{') throw FormatError(kBadFormat);
        ++i;
      }
      pattern = format.substr(patternStart, i - patternStart);
    }
    if (i >= n || format[i] != '}') throw FormatError(kBadFormat);
    ++i;
    // Checked once the whole item has parsed, so a malformed item reports the format error even if
    // its index is too large as well.
    if (index >= args.size()) throw FormatError(kBadIndex);
    if (alignment == 0) {
      args[index].AppendTo(out, pattern, culture);
    } else {
      // Padding needs the finished length, so the argument goes to a temporary first. "{0,6:F1}"
      // with 2.5 yields three spaces and then 2.5.
      std::string text;
      args[index].AppendTo(text, pattern, culture);
      Pad(out, std::move(text), alignment);
    }
  }
}

}  // namespace platform
