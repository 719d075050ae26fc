// Scoped stopwatch: measures a block and logs how long it took through the developer log
// (category "ApiTimer") when disposed or destroyed.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

class ApiTimer {
public:
  // Stopwatch ticks per second (nanoseconds of the steady clock).
  static constexpr std::int64_t TicksPerSecond = 1000000000;

  explicit ApiTimer(std::string text);
  ~ApiTimer();
  ApiTimer(const ApiTimer&) = delete;
  ApiTimer& operator=(const ApiTimer&) = delete;

  // Stops the stopwatch and logs; later calls do nothing. Returns the line.
  const std::string& Dispose();
  const std::string& line() const { return line_; }

  // The line for a block of this many ticks.
  static std::string FormatLine(const std::string& text, std::int64_t ticks, const std::string& addMessage);
  // Tests replace the stopwatch's clock; nullptr restores the steady clock.
  static void SetClockForTesting(std::function<std::int64_t()> ticks);

  std::string addMessage;

private:
  const std::string m_Text;
  std::int64_t startTicks_;
  bool disposed_ = false;
  std::string line_;
};
