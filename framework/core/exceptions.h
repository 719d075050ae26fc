// The framework's own error kinds. Start-up failures use standard errors with the failing
// cause nested inside (std::throw_with_nested), so the whole chain can be printed.
#pragma once

#include <stdexcept>
#include <string>

namespace Korvel {

class NoDataException : public std::runtime_error {
public:
  explicit NoDataException(const std::string& message) : std::runtime_error(message) {}
};

class NotInitializedException : public std::runtime_error {
public:
  explicit NotInitializedException(const std::string& message) : std::runtime_error(message) {}
};

class VersionMismatchException : public std::runtime_error {
public:
  VersionMismatchException() : std::runtime_error("Version mismatch") {}
  explicit VersionMismatchException(const std::string& message) : std::runtime_error(message) {}
};

// Raised when a service cannot be started; the service's own failure is nested inside.
class ServiceInitializationException : public std::runtime_error {
public:
  explicit ServiceInitializationException(const std::string& message) : std::runtime_error(message) {}
};

// A settings asset that cannot be used: what() names the file, the key and the problem.
class AssetError : public std::runtime_error {
public:
  AssetError(const std::string& file, const std::string& key, const std::string& problem)
      : std::runtime_error(file + ": " + (key.empty() ? std::string() : key + ": ") + problem),
        file_(file),
        key_(key) {}
  const std::string& file() const { return file_; }
  const std::string& key() const { return key_; }

private:
  std::string file_;
  std::string key_;
};

// what() of an error followed by the what() of every error nested inside it.
std::string DescribeWithCauses(const std::exception& error);

// The unqualified name of a type as written in code ("Core", "GameAnalytics").
std::string SimpleTypeName(const std::type_info& type);
template <typename T>
std::string SimpleTypeName() {
  return SimpleTypeName(typeid(T));
}

}  // namespace Korvel
