// CPU-simulated particle systems, drawn as camera-facing quads. Simulation runs every frame
// after LateUpdate (headless too), so code that reads and writes the live particles sees the
// same numbers with or without a GPU.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/core/core.h"

namespace platform {

// One live particle. Positions and velocities are in the system's simulation space.
struct Particle {
  Vector3 position{0.0f};
  Vector3 velocity{0.0f};
  float remainingLifetime = 0.0f;  // seconds; a particle at or below 0 is removed
  float startLifetime = 0.0f;      // seconds
  Color startColor = Colors::White;
  float startSize = 1.0f;  // world units
  // Age 0 (just born) to 1 (about to die).
  float normalizedAge() const;
};

enum class ParticleSystemSimulationSpace { Local = 0, World = 1, Custom = 2 };
enum class ParticleSystemShapeType { Sphere, Hemisphere, Cone, Circle, Box };
enum class ParticleSystemStopBehavior { StopEmittingAndClear, StopEmitting };

// A colour that is either constant or drawn at random along a gradient for each new particle.
struct MinMaxGradient {
  enum class Mode { Color, RandomColor };
  MinMaxGradient() = default;
  MinMaxGradient(Color c) : color(c) {}  // NOLINT: a plain colour reads naturally here
  MinMaxGradient(Gradient g) : mode(Mode::RandomColor), gradient(std::move(g)) {}  // NOLINT
  Mode mode = Mode::Color;
  Color color = Colors::White;
  Gradient gradient;
  Color Evaluate(float t) const { return mode == Mode::Color ? color : gradient.Evaluate(t); }
};

class ParticleSystem final : public Component {
public:
  ParticleSystem();
  ~ParticleSystem() override;
  struct MainModule {
    float duration = 5.0f;  // [seconds, > 0] one emission cycle
    bool loop = true;
    bool playOnAwake = true;
    float startLifetime = 5.0f;  // [seconds, > 0]
    float startSpeed = 5.0f;     // [world units / second]
    float startSize = 1.0f;      // [world units, >= 0]
    MinMaxGradient startColor;
    float gravityModifier = 0.0f;  // multiples of 9.81 m/s^2 downwards
    ParticleSystemSimulationSpace simulationSpace = ParticleSystemSimulationSpace::Local;
    Ref<Transform> customSimulationSpace;  // used with Custom; Local when missing
    int maxParticles = 1000;               // [>= 0] emission stops at this count
    float simulationSpeed = 1.0f;          // [>= 0]
    bool useUnscaledTime = false;
  };
  struct EmissionModule {
    bool enabled = true;
    float rateOverTime = 10.0f;  // [particles / second, >= 0]
  };
  struct ShapeModule {
    bool enabled = true;
    ParticleSystemShapeType shapeType = ParticleSystemShapeType::Cone;
    float radius = 1.0f;     // [world units, >= 0]
    float angle = 25.0f;     // [degrees, 0..90] cone opening
    Vector3 position{0.0f};  // local offset of the shape
    Vector3 rotation{0.0f};  // local Euler degrees of the shape
    Vector3 scale{1.0f};     // box size with Box
  };
  struct ColorOverLifetimeModule {
    bool enabled = false;
    Gradient color;  // multiplied with the start colour over the normalised age
  };
  struct SizeOverLifetimeModule {
    bool enabled = false;
    AnimationCurve size;  // multiplied with the start size over the normalised age
  };
  // Overrides for one Emit call; unset fields come from the modules.
  struct EmitParams {
    std::optional<Vector3> position;    // in simulation space
    bool applyShapeToPosition = false;  // with a position: add the shape's spread around it
    std::optional<Vector3> velocity;
    std::optional<Color> startColor;
    std::optional<float> startSize;
    std::optional<float> startLifetime;
  };

  MainModule main;
  EmissionModule emission;
  ShapeModule shape;
  ColorOverLifetimeModule colorOverLifetime;
  SizeOverLifetimeModule sizeOverLifetime;

  void Play();
  void Stop(ParticleSystemStopBehavior behavior = ParticleSystemStopBehavior::StopEmitting);
  void Pause();
  void Clear();
  // Emits at once, capped at maxParticles. A system that was not playing then plays until
  // these particles die, without emitting on its own.
  void Emit(int count);
  // Takes room for maxParticles now (the first particle does it otherwise), for a system whose
  // bursts should allocate nothing in play.
  void ReserveParticles();
  void Emit(const EmitParams& params, int count);

  // Playing until stopped and, once stopped, until the last particle has died.
  bool isPlaying() const;
  bool isEmitting() const { return playing_ && !paused_ && !stopping_; }
  bool isPaused() const { return paused_; }
  bool isStopped() const { return !isPlaying() && !paused_; }
  int particleCount() const { return static_cast<int>(particles_.size()); }
  float time() const { return time_; }
  void SetRandomSeed(std::uint32_t seed) { rng_ = seed == 0 ? 0x9E3779B9u : seed; }

  // Copies up to `size` live particles (all when size < 0) into out, which grows to fit but
  // never shrinks (so a reused buffer stays allocated); returns how many were copied.
  int GetParticles(std::vector<Particle>& out, int size = -1) const;
  int GetParticles(Particle* out, int size) const;
  // Replaces the live particles with the first `size` of these (all when size < 0), capped
  // at maxParticles. Particles with remainingLifetime <= 0 are removed at the next step.
  void SetParticles(const std::vector<Particle>& particles, int size = -1);
  void SetParticles(const Particle* particles, int size);

  // The current colour and size of a particle after the over-lifetime modules.
  Color CurrentColor(const Particle& p) const;
  float CurrentSize(const Particle& p) const;
  // Maps simulation-space positions to world space.
  Matrix4x4 simulationToWorld() const;

  // Advances by dt seconds (before speed and time scale). The render system calls it once a
  // frame for every active system; tests may call it directly.
  void Simulate(float dt);

  // Systems with playOnAwake start playing at their first step after being enabled, unless
  // code played, stopped, paused or cleared them first.
  void OnEnable() override;
  void OnDisable() override;
  static const std::vector<ParticleSystem*>& ActiveSystems();

private:
  void EmitOne(const EmitParams* params);
  Vector3 ShapePoint(Vector3& direction);

  std::vector<Particle> particles_;
  float time_ = 0.0f;
  float emitAccumulator_ = 0.0f;
  bool playing_ = false;
  bool paused_ = false;
  bool stopping_ = false;
  bool autoPlayPending_ = true;
  std::int32_t listIndex_ = -1;
  // Its own generator, so visual effects never shift the game's seeded random sequence.
  std::uint32_t rng_ = 0;
  float NextRandom();  // [0, 1)
};

}  // namespace platform
