/*
 * Decodes text from UTF-8, maps it one code point at a time and encodes it again, so positions
 * count code points and not bytes. The helpers in the unnamed namespace map and classify single
 * code points; the public methods differ in which positions they raise. Sentence, capitalized and
 * title styles lower the whole text first, so capitals in the input are lost unless the style puts
 * them back. As each code point maps to exactly one, U+00DF, whose usual capital form is two
 * letters, stays unchanged.
 */
#include "framework/ui_kit/string_case_utility.h"

#include "platform/ui/ui.h"

namespace Korvel {

namespace {

char32_t Upper(char32_t c) {
  if (c >= U'a' && c <= U'z') return c - 32;
  if (c < 0x80) return c;
  if (c == 0xB5) return 0x39C;
  if ((c >= 0xE0 && c <= 0xFE && c != 0xF7)) return c - 32;
  if (c == 0xFF) return 0x178;
  // Capital and small letters alternate here, but the parity flips inside the block: 0x101 goes
  // down to 0x100, while in the two odd-first runs 0x13A goes down to 0x139. The single cases are
  // taken out because their partner is not the neighbouring code point.
  if (c >= 0x100 && c <= 0x17F) {
    if (c == 0x131) return U'I';
    if (c == 0x138 || c == 0x149) return c;
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return (c % 2 == 0) ? c - 1 : c;
    if (c == 0x17F) return U'S';
    return (c % 2 == 1) ? c - 1 : c;
  }
  // Final sigma 0x3C2 is left out, as 32 below it lies 0x3A2, which is no letter. It shares the
  // capital 0x3A3 with 0x3C3, so raising and then lowering it gives 0x3C3.
  if (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2) return c - 32;
  if (c == 0x3C2) return 0x3A3;
  if (c >= 0x3AC && c <= 0x3AF) {
    static const char32_t map[] = {0x386, 0x388, 0x389, 0x38A};
    return map[c - 0x3AC];
  }
  if (c >= 0x430 && c <= 0x44F) return c - 32;
  if (c >= 0x450 && c <= 0x45F) return c - 80;
  return c;
}

char32_t Lower(char32_t c) {
  if (c >= U'A' && c <= U'Z') return c + 32;
  if (c < 0x80) return c;
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;
  if (c == 0x178) return 0xFF;
  if (c >= 0x100 && c <= 0x17F) {
    if (c == 0x130) return U'i';
    if (c == 0x138 || c == 0x149 || c == 0x17F) return c;
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return (c % 2 == 1) ? c + 1 : c;
    return (c % 2 == 0) ? c + 1 : c;
  }
  if (c >= 0x391 && c <= 0x3A9 && c != 0x3A2) return c + 32;
  // The accented capitals do not sit at one distance: 0x386 is 38 below its small form, 0x388 to
  // 0x38A are 37 below.
  if (c == 0x386) return 0x3AC;
  if (c >= 0x388 && c <= 0x38A) return c + 37;
  if (c >= 0x410 && c <= 0x42F) return c + 32;
  if (c >= 0x400 && c <= 0x40F) return c + 80;
  return c;
}

bool IsLetter(char32_t c) {
  if (c < 0x80) return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z');
  if (c == 0xAA || c == 0xB5 || c == 0xBA) return true;
  if (c >= 0xC0 && c <= 0x24F) return c != 0xD7 && c != 0xF7;
  return Upper(c) != c || Lower(c) != c || (c >= 0x370 && c <= 0x52F) || (c >= 0x4E00 && c <= 0x9FFF) ||
         (c >= 0x3040 && c <= 0x30FF) || (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0x0600 && c <= 0x06FF) ||
         (c >= 0x0590 && c <= 0x05FF);
}

bool IsDigit(char32_t c) { return c >= U'0' && c <= U'9'; }

// Word characters of regular expressions: letters, digits and the connector underscore.
bool IsWordChar(char32_t c) { return IsLetter(c) || IsDigit(c) || c == U'_' || (c >= 0x300 && c <= 0x36F); }

// Title casing splits words at blanks, controls, punctuation and symbols, but not at digits,
// marks or apostrophes ("it's" stays one word, "2nd" is '2' then the word "nd").
bool IsWordSeparator(char32_t c) {
  if (IsLetter(c) || IsDigit(c) || (c >= 0x300 && c <= 0x36F)) return false;
  if (c == U'\'') return false;
  return true;
}

bool IsWhiteSpace(char32_t c) {
  return c == U' ' || (c >= 0x09 && c <= 0x0D) || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

std::u32string MapAll(std::u32string s, char32_t (*f)(char32_t)) {
  for (char32_t& c : s) c = f(c);
  return s;
}

bool IsSentenceEnd(char32_t c) {
  return c == U'.' || c == U':' || c == U'\n' || c == U'\r' || c == U'!' || c == U'?' || c == U';';
}

}  // namespace

std::string StringCaseUtility::ToLower(const std::string& s) {
  return platform::EncodeUtf8(MapAll(platform::DecodeUtf8(s), Lower));
}

std::string StringCaseUtility::ToUpper(const std::string& s) {
  return platform::EncodeUtf8(MapAll(platform::DecodeUtf8(s), Upper));
}

std::string StringCaseUtility::ConvertCase(const std::string& s, StringCases stringCase) {
  switch (stringCase) {
    case StringCases::lower:
      return ToLower(s);
    case StringCases::UPPER:
      return ToUpper(s);
    case StringCases::Capitalized:
      return ToCapitalizeCase(s);
    case StringCases::Title:
      return ToTitleCase(s);
    case StringCases::aLtErNaTiNg:
      return ToAlternateCase(s, false);
    case StringCases::InVeRsE:
      return ToAlternateCase(s, true);
    case StringCases::Sentences:
      return ToSentenceCase(s);
    case StringCases::FirstToUpper:
      return FirstCharToUpper(s);
  }
  // Reached only by a value outside the enumeration, such as one cast from a number; the text then
  // comes back unchanged.
  return s;
}

std::string StringCaseUtility::FirstCharToUpper(const std::string& s) {
  std::u32string chars = platform::DecodeUtf8(s);
  // This also covers the empty text, for which chars[0] would not exist. Longer texts keep the
  // case of the rest.
  if (chars.size() < 2) return ToUpper(s);
  chars[0] = Upper(chars[0]);
  return platform::EncodeUtf8(chars);
}

// "hi. YOU there" is lowered, cut into "hi." and " you there", and comes out as "Hi. You there".
// Delimiters count without context, so "e.g." becomes "E.G.".
std::string StringCaseUtility::ToSentenceCase(const std::string& s) {
  const std::u32string lowered = MapAll(platform::DecodeUtf8(s), Lower);
  // Pieces end after each delimiter; a text that ends with one yields a last empty piece.
  std::vector<std::u32string> pieces(1);
  for (char32_t c : lowered) {
    pieces.back().push_back(c);
    if (IsSentenceEnd(c)) pieces.emplace_back();
  }
  std::u32string result;
  for (std::u32string piece : pieces) {
    while (!piece.empty()) {
      if (piece[0] == U' ') {
        result.push_back(U' ');
        piece.erase(piece.begin());
        continue;
      }
      std::size_t start = 0;
      while (start < piece.size() && IsWhiteSpace(piece[start])) ++start;
      // A piece of white space alone (the line feed after a carriage return) adds nothing.
      if (start < piece.size()) {
        result.push_back(Upper(piece[start]));
        result.append(piece.begin() + static_cast<std::ptrdiff_t>(start) + 1, piece.end());
      }
      // Nothing is erased from the piece on this path, so only the break ends the loop.
      break;
    }
  }
  return platform::EncodeUtf8(result);
}

// Digits and underscores continue a word but an apostrophe ends it: "2nd" stays "2nd" while "it's"
// becomes "It'S", unlike in ToTitleCase.
std::string StringCaseUtility::ToCapitalizeCase(const std::string& s) {
  std::u32string chars = MapAll(platform::DecodeUtf8(s), Lower);
  for (std::size_t i = 0; i < chars.size(); ++i) {
    const bool boundary = i == 0 || !IsWordChar(chars[i - 1]);
    if (boundary && IsWordChar(chars[i])) chars[i] = Upper(chars[i]);
  }
  return platform::EncodeUtf8(chars);
}

// Positions count blanks too: without flip "ab cd" becomes "Ab cD", with it "aB Cd".
std::string StringCaseUtility::ToAlternateCase(const std::string& s, bool flip) {
  std::u32string chars = platform::DecodeUtf8(s);
  for (std::size_t i = 0; i < chars.size(); ++i) chars[i] = ((i % 2 == 1) == flip) ? Upper(chars[i]) : Lower(chars[i]);
  return platform::EncodeUtf8(chars);
}

std::string StringCaseUtility::ToTitleCase(const std::string& s) {
  std::u32string chars = MapAll(platform::DecodeUtf8(s), Lower);
  std::size_t i = 0;
  while (i < chars.size()) {
    // Only a letter opens a word, and the inner loop then runs over digits and apostrophes, so
    // "a2b" becomes "A2b" but "2nd" becomes "2Nd".
    if (!IsLetter(chars[i])) {
      ++i;
      continue;
    }
    chars[i] = Upper(chars[i]);
    ++i;
    while (i < chars.size() && !IsWordSeparator(chars[i])) ++i;
  }
  return platform::EncodeUtf8(chars);
}

}  // namespace Korvel
