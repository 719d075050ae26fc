// Rewrites the letter case of a text in one of eight styles (UTF-8 in and out). Case
// mappings cover Latin (with its supplements), Greek and Cyrillic; other letters pass through.
#pragma once

#include <cstdint>
#include <string>

namespace Korvel {

class StringCaseUtility {
public:
  enum class StringCases : std::int32_t {
    lower = 0,
    UPPER = 1,
    Capitalized = 2,
    Title = 3,
    aLtErNaTiNg = 4,
    InVeRsE = 5,
    Sentences = 6,
    FirstToUpper = 7,
  };

  static std::string ConvertCase(const std::string& s, StringCases stringCase);
  static std::string ToLower(const std::string& s);
  static std::string ToUpper(const std::string& s);
  static std::string FirstCharToUpper(const std::string& s);
  static std::string ToSentenceCase(const std::string& s);
  static std::string ToCapitalizeCase(const std::string& s);
  static std::string ToAlternateCase(const std::string& s, bool flip);
  static std::string ToTitleCase(const std::string& s);
  static std::string NicifyVariableName(const std::string& name) { return ToTitleCase(name); }
};

}  // namespace Korvel
