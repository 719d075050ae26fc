/*
 * Draws every value from one shared Mersenne Twister, so the same seed and order of calls repeat
 * the same results. Without InitState, the generator seeds itself from g_seed on first use.
 */
#include "platform/core/random.h"

#include <cmath>
#include <random>

namespace platform {

namespace {
std::uint64_t g_seed = 0x5EED;
std::mt19937& Generator() {
  static std::mt19937 generator(static_cast<std::uint32_t>(g_seed));
  return generator;
}
}  // namespace

void Random::InitState(std::uint64_t seed) {
  g_seed = seed;
  // Folds the upper half into the lower, so seeds that differ only in their upper 32 bits still
  // start differently.
  Generator().seed(static_cast<std::uint32_t>(seed ^ (seed >> 32)));
}

std::uint64_t Random::Seed() { return g_seed; }

std::uint32_t Random::NextUInt32() { return Generator()(); }

int Random::Range(int minInclusive, int maxExclusive) {
  if (maxExclusive <= minInclusive) return minInclusive;
  const std::uint64_t span = static_cast<std::uint64_t>(static_cast<std::int64_t>(maxExclusive) - minInclusive);
  // Lemire-free simple rejection keeps the distribution exact.
  const std::uint64_t limit = (std::uint64_t{1} << 32) - ((std::uint64_t{1} << 32) % span);
  // For a span of 10 the limit is 4294967290: the top 6 values are redrawn, leaving each remainder
  // equally likely.
  std::uint64_t draw;
  do {
    draw = NextUInt32();
  } while (draw >= limit);
  return static_cast<int>(minInclusive + static_cast<std::int64_t>(draw % span));
}

// Keeps 24 bits, which a float holds exactly, so the largest result is 16777215/16777216, below 1.
float Random::Value() { return static_cast<float>(NextUInt32() >> 8) * (1.0f / 16777216.0f); }

float Random::Value01() { return static_cast<float>(NextUInt32() >> 8) * (1.0f / 16777215.0f); }

float Random::Range(float minInclusive, float maxInclusive) {
  return minInclusive + (maxInclusive - minInclusive) * Value01();
}

Vector2 Random::InsideUnitCircle() {
  const float angle = Value() * 2.0f * Mathf::PI;
  // Area grows with the square of the radius; without the root, points would crowd the centre.
  const float radius = std::sqrt(Value01());
  return Vector2(std::cos(angle) * radius, std::sin(angle) * radius);
}

Vector3 Random::OnUnitSphere() {
  const float z = Range(-1.0f, 1.0f);
  const float angle = Value() * 2.0f * Mathf::PI;
  const float r = std::sqrt(std::max(0.0f, 1.0f - z * z));
  return Vector3(r * std::cos(angle), r * std::sin(angle), z);
}

// Volume grows with the cube of the radius, hence the cube root.
Vector3 Random::InsideUnitSphere() { return OnUnitSphere() * std::cbrt(Value01()); }

Quaternion Random::Rotation() { return Quat::Euler(Range(0.0f, 360.0f), Range(0.0f, 360.0f), Range(0.0f, 360.0f)); }

}  // namespace platform
