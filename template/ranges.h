// Ranges with random draws, clamping and interpolation, and the same with a start value.
// Float ranges include both ends in draws; int ranges exclude the upper end.
#pragma once

class MinMaxFloat {
public:
  MinMaxFloat() = default;
  MinMaxFloat(float aMin, float aMax) : min(aMin), max(aMax) {}

  float GetRandom() const;  // uniform in [min, max]
  explicit operator float() const { return GetRandom(); }
  float Clamp(float v) const;
  float Lerp(float t) const;         // t clamped to [0, 1]
  float InverseLerp(float v) const;  // clamped to [0, 1]
  bool CheckBounds(float v) const { return min <= v && v <= max; }

  float min = 0.0f;
  float max = 0.0f;
};

class MinMaxInt {
public:
  MinMaxInt() = default;
  MinMaxInt(int aMin, int aMax) : min(aMin), max(aMax) {}

  int GetRandom() const;           // uniform in [min, max); min when the two are equal
  int GetRandomInclusive() const;  // uniform in [min, max]
  explicit operator int() const { return GetRandom(); }
  int Clamp(int v) const;
  // Nearest int (halves to even) of min - min*t + max*t in floats, clamped to the range.
  int Lerp(float t) const;
  bool CheckBounds(int v) const { return min <= v && v <= max; }

  int min = 0;
  int max = 0;
};

class FloatSetting : public MinMaxFloat {
public:
  FloatSetting() = default;
  FloatSetting(float aStart, float aMin, float aMax) : MinMaxFloat(aMin, aMax), start(aStart) {}

  float Start() const { return Clamp(start); }
  float Min() const { return min; }
  float Max() const { return max; }
  float GetLerp(float size) const { return InverseLerp(size); }
  // The raw start value, not clamped.
  explicit operator float() const { return start; }

  float start = 1.0f;
};

class IntSetting : public MinMaxInt {
public:
  IntSetting() = default;
  IntSetting(int aStart, int aMin, int aMax) : MinMaxInt(aMin, aMax), start(aStart) {}

  int Min() const { return min; }
  int Max() const { return max; }
  explicit operator int() const { return start; }

  int start = 0;
};
