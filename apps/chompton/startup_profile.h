// Where start-up time goes: named phases from the moment main runs to the end of the first frame,
// printed as one JSON line (--profile-startup) so the figure can be followed from build to build.
#pragma once

#include <chrono>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace chompton {

class StartupProfile {
public:
  // The clock starts at construction: make it the first thing main does.
  StartupProfile();

  // Closes the phase running since the previous mark (or the start) under this name.
  void Mark(const char* phase);
  // The JSON line: "preMainMs" (process start to main, to the kernel's 10 ms tick), then every
  // phase in milliseconds in the order marked, and "totalMs" from process start.
  std::string Line() const;
  // Marks "firstFrame" at the end of the engine's first rendered frame and prints the line to `out`.
  void PrintAfterFirstFrame(std::FILE* out);

private:
  using Clock = std::chrono::steady_clock;
  Clock::time_point start_;
  Clock::time_point last_;
  double preMainMs_ = 0.0;
  std::vector<std::pair<const char*, double>> phases_;
};

}  // namespace chompton
