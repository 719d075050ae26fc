/*
 * Drives a run as a chain of run states. StartNewLevel starts a coroutine that restarts the level
 * and the threat waves, picks or makes the dinosaur, zeroes the counters and waits for the first
 * input before it switches to Gameplay; HandleUpdate then ticks the level, the threats and the
 * dinosaur. Actors report back through CreditScore, which feeds IncreaseScore, the rush bar and
 * the threat score. The DefeatEndSequence state starts Defeat, which hands the total to the
 * progression. Dinosaurs are kept one per template and reused, so their listeners and reserved
 * room last across runs.
 */
#include "game/run/gameplay_controller.h"

#include <algorithm>
#include <cmath>

#include "game/actors/base_projectile.h"
#include "game/actors/consumable.h"
#include "game/actors/power_up.h"
#include "game/dinosaur/player.h"
#include "game/progression/progression_controller.h"
#include "game/progression/score_pop_up_controller.h"
#include "game/run/level.h"
#include "game/run/run_camera_rig.h"
#include "game/run/threat_controller.h"
#include "platform/assets/assets.h"
#include "platform/input/input.h"
#include "platform/physics/physics.h"

using platform::Vector3;

GameplayController::GameplayController() = default;
GameplayController::~GameplayController() = default;

// Falls back to a default-built GameplaySettings when the game settings carry none, so callers can
// use the reference without a check. The static one lives as long as the program, which keeps that
// reference valid.
const GameplaySettings& GameplayController::settings() const {
  static const GameplaySettings defaults;
  const GameSettings& game = GetGameSettings();
  return game.gameplay ? *game.gameplay : defaults;
}

// Looked up afresh on each call and null when there is no UI or its HUD does not implement
// IRunHud, so every caller tests the result before drawing.
IRunHud* GameplayController::Hud() const {
  UIController* ui = UI();
  return ui != nullptr ? platform::ComponentCast<IRunHud>(ui->hud.Get()) : nullptr;
}

namespace {
ProgressionController* Progression(GameController* controller) {
  return controller != nullptr ? dynamic_cast<ProgressionController*>(controller->progression.Get()) : nullptr;
}

IFollowCamera* PlayerCamera(GameBehaviour* camera) {
  auto* controller = dynamic_cast<CameraController*>(camera);
  return controller != nullptr ? controller->PlayerCamera() : nullptr;
}
}  // namespace

int GameplayController::ExpForLevel(int growthLevel) const { return settings().CalculateExp(growthLevel); }

// The HUD gets a fraction of the current threshold: 125 of 500 draws 0.25. In god mode the value
// is still stored, but the bar is left as it was.
void GameplayController::SetScore(int value) {
  currentExp = value;
  Player* dino = player.Get();
  if (dino != nullptr && dino->godMode) return;
  if (IRunHud* hud = Hud()) hud->UpdateScore(static_cast<float>(value) / static_cast<float>(expNeededToNextLevel));
}

float GameplayController::ProgressToNextLevel() const {
  return static_cast<float>(currentExp) / static_cast<float>(expNeededToNextLevel);
}

float GameplayController::RunDuration() const {
  return (gameController != nullptr ? gameController->GameTime() : 0.0f) - runStart;
}

// The screens plug into the run, the dinosaur and the actors through small interfaces; one that
// nothing implements is said once at start-up, by name, instead of each call skipping quietly.
void GameplayController::ReportUnwiredSeams() const {
  UIController* ui = UI();
  GameBehaviour* hud = ui != nullptr ? ui->hud.Get() : nullptr;
  const auto unwired = [this](const char* seam, const char* what) {
    platform::Debug::LogWarning(platform::Format("Seam {0} is not wired: {1}.", seam, what), this);
  };
  // A missing HUD object casts to null as well, so it is reported under each of the three HUD
  // names.
  if (dynamic_cast<IRunHud*>(hud) == nullptr) unwired("IRunHud", "no score, rush bar, opening prompt or tutorial");
  if (dynamic_cast<IPlayerHud*>(hud) == nullptr) unwired("IPlayerHud", "no hunger warning or special-move cooldown");
  if (dynamic_cast<IDinoTextHud*>(hud) == nullptr) unwired("IDinoTextHud", "no size hint over too-big prey");
  if (dynamic_cast<IHealthBarPool*>(healthBars.Get()) == nullptr) {
    unwired("IHealthBarPool", "no health bars over damaged objects");
  }
}

void GameplayController::OnInitialize() {
  ReportUnwiredSeams();
  std::vector<std::pair<int, int>> ignored;
  for (const LayerCollision& pair : settings().ignoreLayerCollisions) ignored.emplace_back(pair.layerA, pair.layerB);
  platform::Physics::IgnoreLayerCollisions(ignored);
  if (LevelController* l = level.Get()) l->Initialize(*this);
  if (ThreatController* t = threat.Get()) t->Initialize(*this);
  if (ScorePopUpController* pops = scorePopUps.Get()) pops->Initialize(*this);
  if (GameBehaviour* bars = healthBars.Get()) bars->Initialize(*this);
  // The offset the scene starts with is remembered here, and _StartNewLevel puts it back at the
  // start of each run, whatever the last run did to the camera.
  if (IFollowCamera* cam = PlayerCamera(Camera())) cameraOffset = cam->FollowOffset();
  MakeRoster();
  // Dropping the old subscription first keeps a second initialisation from listening twice; with
  // two listeners one DefeatEndSequence would start Defeat twice.
  if (subscribed_) subscribed_->OnRunStateChanged.Remove(this);
  subscribed_.Reset(gameController);
  if (gameController != nullptr) gameController->OnRunStateChanged.Add(this, &GameplayController::OnRunStateChanged);
}

// The kept dinosaurs are made without a parent and may outlive this controller, so their events
// must let go of it here or they would call a destroyed object.
void GameplayController::OnDestroy() {
  if (subscribed_) subscribed_->OnRunStateChanged.Remove(this);
  subscribed_.Reset();
  for (const KeptDino& kept : keptDinos_) {
    if (Player* dino = kept.dino.Get()) {
      dino->OnHealthChanged.Remove(this);
      dino->onScoreMultiplierChanged.Remove(this);
    }
  }
}

// The level, the special move, the threats and the dinosaur advance in this order and only in
// Gameplay. Pop-ups and health bars are ticked in every state, so those still on screen carry on
// once the run has ended.
void GameplayController::HandleUpdate() {
  if (gameController != nullptr && gameController->CurrentRunState() == RunState::Gameplay) {
    if (LevelController* l = level.Get()) l->HandleUpdate();
    if (platform::Input::GetKeyDown(platform::KeyCode::Space) ||
        platform::Input::GetGamepadButtonDown(platform::GamepadButton::A)) {
      PressSpecialMove();
    }
    if (ThreatController* t = threat.Get()) t->HandleUpdate();
    if (Player* dino = player.Get()) dino->HandleUpdate();
  }
  if (ScorePopUpController* pops = scorePopUps.Get()) pops->HandleUpdate();
  if (auto* bars = platform::ComponentCast<IRunUpdatable>(healthBars.Get())) bars->HandleUpdate();
}

void GameplayController::PressSpecialMove() {
  abilityActivationCount += 1;
  if (Player* dino = player.Get()) dino->UseSpecialMove();
}

void GameplayController::OnRunStateChanged(RunState newState) {
  switch (newState) {
    case RunState::MainMenu:
      if (LevelController* l = level.Get()) l->gameObject().SetActive(false);
      break;
    case RunState::GameplayStart:
      if (LevelController* l = level.Get()) l->gameObject().SetActive(true);
      break;
    // Setting this state is what starts the defeat, whether it comes from the dinosaur or from
    // LeaveRun when there is no dinosaur.
    case RunState::DefeatEndSequence:
      StartCoroutine(Defeat());
      break;
    default:
      break;
  }
}

// The clock and the counters are reset before the coroutine starts, so RunTotals never mixes in
// the last run's rushes or activations.
void GameplayController::StartNewLevel() {
  runStart = gameController != nullptr ? gameController->GameTime() : 0.0f;
  abilityActivationCount = 0;
  dinoRushCount = 0;
  ProgressionController* progression = Progression(gameController);
  if (progression != nullptr) {
    // The event goes out before StartRun, so it carries the progression's figures as they stood
    // before this run was entered there.
    if (auto* events = dynamic_cast<IRunAnalytics*>(GameAnalytics())) {
      events->RunStarted(progression->IsFirstRun(), progression->RunsStarted(), runStart);
    }
    progression->StartRun();
  }
  // The handle lets LeaveRun stop the opening while it still waits; the coroutine clears it just
  // before Gameplay.
  starting_ = StartCoroutine(_StartNewLevel());
  expNeededToNextLevel = ExpForLevel(GrowthLevel());
}

// Runs in two halves: everything up to the first wait sets the run up, and the rest holds it until
// the player moves. Members may change during a wait, so the HUD and the input are looked up again
// after each one.
platform::Routine GameplayController::_StartNewLevel() {
  if (IFollowCamera* cam = PlayerCamera(Camera())) cam->SetFollowOffset(cameraOffset);
  // This state switches the level's object on through OnRunStateChanged, so it comes before the
  // level is restarted. The restart in turn comes before the dinosaur is chosen, since
  // ReserveForTown counts what the restarted town holds.
  if (gameController != nullptr) gameController->ChangeRunState(RunState::GameplayStart);
  if (LevelController* l = level.Get()) l->Restart();
  if (ThreatController* t = threat.Get()) t->Restart();
  ProjectilePool::Instance().ReleaseAll();

  const ProgressionController* progression = Progression(gameController);
  // Index 0 is a real override; only a negative value falls through to the progression's
  // selection, and without a progression the first dinosaur runs.
  const int selected = dinoOverride >= 0        ? dinoOverride
                       : progression != nullptr ? progression->CurrentDinoSelected()
                                                : 0;
  const DinoSettings* dinoSettings = GetGameSettings().GetDinoSettings(selected);
  if (dinoSettings == nullptr) {
    // A stored selection from a longer roster, or a damaged save: without a dinosaur the run
    // could never end, so it goes to the first one.
    platform::Debug::LogWarning(platform::Format("No dinosaur at index {0}; the first one runs.", selected), this);
    dinoSettings = GetGameSettings().GetDinoSettings(0);
  }
  player.Reset(dinoSettings != nullptr ? DinoFor(*dinoSettings) : nullptr);
  Player* dino = player.Get();
  if (dino != nullptr) dino->Initialize(*this, *dinoSettings);
  // Room for the whole town inside any dinosaur's volumes and weapons' sights: a crowd never grows
  // them, and neither does a later run with another dinosaur.
  ReserveForTown();
  totalScoreGained = 0;
  currentGrowthLevel = 0;
  // The threshold is set before the score because SetScore divides by it for the HUD.
  expNeededToNextLevel = ExpForLevel(0);
  SetScore(0);
  SetDestruction(0);
  IRunHud* hud = Hud();
  if (hud != nullptr) {
    hud->ShowOpeningPrompt();
    if (dinoSettings != nullptr) hud->SetupVisuals(*dinoSettings);
  }
  if (dino != nullptr) {
    dino->Restart();
    if (auto* cam = dynamic_cast<CameraController*>(Camera())) cam->Follow(&dino->CameraPoint());
  }
  if (hud != nullptr) hud->ShowTutorialControlsIfNedded();
  co_await platform::WaitForSeconds{settings().delayLevelStart};

  if (gameController != nullptr) gameController->ChangeRunState(RunState::WaitForInput);
  // The tutorial opened above gets a frame before it is asked whether it is open. Without a HUD
  // the wait ends at once.
  co_await platform::NextFrame{};
  co_await platform::WaitWhile{[this] {
    IRunHud* h = Hud();
    return h != nullptr && h->ControlsTutorialOpen();
  }};
  const bool onTouch = settings().startRunningOnTouch;
  // A direction other than zero starts the run; a mere touch does so only when startRunningOnTouch
  // is set. While no InputController is present the condition stays false and the run remains in
  // WaitForInput.
  co_await platform::WaitUntil{[this, onTouch] {
    auto* input = dynamic_cast<InputController*>(InputSystem());
    if (input == nullptr) return false;
    return input->CurrentDirection() != platform::Vector2(0.0f) || (onTouch && input->IsTouching());
  }};
  if (IRunHud* h = Hud()) h->HideOpeningPrompt();
  // Cleared before the state change, so a listener that calls LeaveRun finds no opening routine to
  // stop while this one is still on the stack.
  starting_ = {};
  if (gameController != nullptr) gameController->ChangeRunState(RunState::Gameplay);
}

// Dinosaurs are matched by template, not by settings, so two roster entries that share a template
// share one dinosaur. Entries whose dinosaur was destroyed are dropped first, which is why the
// loop below can use each one without a null check.
Player* GameplayController::DinoFor(const DinoSettings& dinoSettings) {
  const platform::Template* from = dinoSettings.playerTemplate.Get();
  Player* chosen = nullptr;
  std::erase_if(keptDinos_, [](const KeptDino& kept) { return !kept.dino; });
  for (const KeptDino& kept : keptDinos_) {
    Player* dino = kept.dino.Get();
    if (kept.from == from) {
      chosen = dino;
    } else if (dino->gameObject().activeSelf()) {
      // Another dinosaur runs now: this one waits, switched off, with its pack.
      dino->ClearLastRun();
      dino->gameObject().SetActive(false);
    }
  }
  if (chosen != nullptr) {
    // The one that ran the last run is switched off and on again, as one coming back from
    // another dinosaur's run is: its volumes leave the physics world with the last run's
    // overlaps (and forget what they held), and come back into it as a new dinosaur's do.
    if (chosen->gameObject().activeSelf()) chosen->gameObject().SetActive(false);
    chosen->gameObject().SetActive(true);
    chosen->ClearLastRun();
    return chosen;
  }
  return MakeDino(dinoSettings);
}

// Returns null when the settings have no template or the template has no Player on it; callers
// must be ready for that. A dinosaur that is made is listed in keptDinos_ at once, so OnDestroy
// can take the listeners off again.
Player* GameplayController::MakeDino(const DinoSettings& dinoSettings) {
  const platform::Template* from = dinoSettings.playerTemplate.Get();
  if (from == nullptr) return nullptr;
  platform::GameObject& made = platform::Instantiate(*from, Vector3(0.0f), platform::Quat::Identity, nullptr);
  auto* dino = made.GetComponent<Player>();
  if (dino == nullptr) return nullptr;
  // Listening from the start lets the first run's full health and multiplier reach the HUD.
  dino->onScoreMultiplierChanged.Add(this, &GameplayController::ScoreMultiplierChanged);
  dino->OnHealthChanged.Add(this, &GameplayController::PlayerChangedHealth);
  keptDinos_.push_back(KeptDino{from, platform::Ref<Player>(dino)});
  return dino;
}

// An upper bound for one run: 300 obstacles, 40 placed enemies and waves of at most 25 give 365.
// Without a current level it is 0, which never raises the reserved figure.
std::size_t GameplayController::TownPopulation() const {
  LevelController* levels = level.Get();
  const Level* town = levels != nullptr ? levels->CurrentLevel() : nullptr;
  if (town == nullptr) return 0;
  // What it placed (the level's restart has taken the waves' enemies off its list) and the most
  // the waves bring. Not the list's room: that grows between runs with the waves' leftovers.
  const ThreatController* waves = threat.Get();
  const std::size_t enemies =
      town->enemies.size() + static_cast<std::size_t>(waves != nullptr ? waves->MaxSpawned() : 0);
  return town->obstacles.size() + enemies;
}

void GameplayController::ReserveForTown() {
  // The first run in a town gathers it; from then on the figure never grows (destroyed placed
  // actors leave the lists), so every dinosaur of the roster and every weapon in the rack is
  // given its room once, whichever of them the later runs use.
  const std::size_t population = TownPopulation();
  if (population > reservedPopulation_) {
    reservedPopulation_ = population;
    for (const KeptDino& kept : keptDinos_) {
      if (Player* dino = kept.dino.Get()) dino->ReserveAreas(population);
    }
    PowerUpRack::Instance().ReserveSights(population);
  }
  // Needed even when the figure did not grow: a dinosaur made for this very run has not been given
  // any room yet.
  if (Player* dino = player.Get()) dino->ReserveAreas(reservedPopulation_);
}

void GameplayController::MakeRoster() {
  const GameSettings& game = GetGameSettings();
  for (int i = 0; i < game.DinosAvailable(); ++i) {
    const DinoSettings* dinoSettings = game.GetDinoSettings(i);
    const platform::Template* from = dinoSettings != nullptr ? dinoSettings->playerTemplate.Get() : nullptr;
    // Entries without a template, and those whose template already has a dinosaur, are skipped, so
    // calling this again makes no duplicates.
    if (from == nullptr ||
        std::any_of(keptDinos_.begin(), keptDinos_.end(), [from](const KeptDino& kept) { return kept.from == from; })) {
      continue;
    }
    Player* dino = MakeDino(*dinoSettings);
    if (dino == nullptr) continue;
    // The parts, move and volumes are prepared while the dinosaur is still active; it is switched
    // off last and waits for DinoFor to switch it on.
    dino->PrepareParts();
    dino->PrepareMoveAction(dinoSettings->specialMove);
    if (game.player) dino->PrepareVolumes(*game.player);
    dino->ReserveAreas(std::max(reservedPopulation_, TownPopulation()));
    if (dinoSettings->specialMove == SpecialMove::PackTactics && game.player) {
      dino->ReservePackMembers(*game.player);
    }
    dino->gameObject().SetActive(false);
  }
}

void GameplayController::LeaveRun() {
  if (gameController == nullptr) return;
  const RunState state = gameController->CurrentRunState();
  // Only the opening states and Gameplay count as a run under way. In DefeatEndSequence or a menu
  // this returns, so leaving twice cannot score a run twice.
  if (state != RunState::GameplayStart && state != RunState::WaitForInput && state != RunState::Gameplay) return;
  // A run left before its first input must not walk on into Gameplay afterwards.
  if (starting_) StopCoroutine(starting_);
  starting_ = {};
  if (Player* dino = player.Get()) {
    dino->EndRun(false);
  } else {
    gameController->ChangeRunState(RunState::DefeatEndSequence);
  }
}

// Each call counts one destroyed object, even in god mode or without a dinosaur, but points are
// given only past the check below.
void GameplayController::IncreaseScore(int amount) {
  objectsDestroyedInRun += 1;
  Player* dino = player.Get();
  if (dino == nullptr || dino->godMode) return;
  // Halves go to the even neighbour: 5 points at a multiplier of 1.5 make 7.5 and give 8, while 5
  // at 0.5 make 2.5 and give 2.
  const int gained = static_cast<int>(
      platform::Mathf::RoundHalfEven(static_cast<double>(static_cast<float>(amount) * dino->CurrentMultiplier())));
  totalScoreGained += gained;
  if (ThreatController* t = threat.Get()) t->AddThreatScore(static_cast<float>(gained));
  SetScore(Score() + gained);
  if (Score() < expNeededToNextLevel) return;
  // At the dinosaur's maximum size the bar keeps its points and no rush is set off; the run's
  // total has already been raised above.
  if (GrowthLevel() >= dino->MaxSize()) return;
  // What exceeds the threshold carries over: 480 plus 30 against 500 leaves 10 in the bar. The
  // subtraction uses the old threshold, so it must come before the next line replaces it.
  SetScore(Score() - expNeededToNextLevel);
  expNeededToNextLevel = ExpForLevel(GrowthLevel());
  dino->RushBarFilled();
  dinoRushCount += 1;
  onRushBArFilled.Invoke();
}

// Sets off the rush directly, without spending points from the bar or adding to dinoRushCount.
void GameplayController::GrowALevel() {
  expNeededToNextLevel = ExpForLevel(GrowthLevel());
  if (Player* dino = player.Get()) dino->RushBarFilled();
  onRushBArFilled.Invoke();
}

// There is one marker, and the prey nearest the dinosaur keeps it: with the shown one 4 away, a
// request from 6 away is ignored and one from 3 away takes over. At equal distance the newcomer
// wins.
void GameplayController::ShowSizeInPosition(IConsumable* consumable, platform::Transform* position) {
  if (consumable == nullptr || position == nullptr) return;
  Player* dino = player.Get();
  if (platform::Transform* remembered = currentTransform.Get(); remembered != nullptr && dino != nullptr) {
    const Vector3 from = dino->transform().position();
    if (glm::distance(from, remembered->position()) < glm::distance(from, position->position())) return;
  }
  if (platform::GameObject* marker = sizeNeeded.Get()) {
    marker->SetActive(true);
    marker->transform().SetPosition(position->position());
  }
  if (auto* label = dynamic_cast<ISizeIndicator*>(sizeIndicator.Get())) label->Show(consumable->ConsumableTier());
  currentConsumable.Reset(consumable);
  currentTransform.Reset(position);
}

// Only the consumable that holds the marker may hide it, so one that lost it to nearer prey cannot
// switch off the other's hint when it goes out of range.
void GameplayController::HideSizeInPosition(IConsumable* consumable) {
  if (consumable == nullptr || consumable != currentConsumable.Get()) return;
  if (platform::GameObject* marker = sizeNeeded.Get()) marker->SetActive(false);
  currentConsumable.Reset();
  currentTransform.Reset();
}

IPredator* GameplayController::Predator() const { return player.Get(); }

platform::Transform* GameplayController::LevelRoot() const {
  LevelController* levels = level.Get();
  Level* current = levels != nullptr ? levels->CurrentLevel() : nullptr;
  return current != nullptr ? &current->transform() : nullptr;
}

platform::Transform* GameplayController::SpawnPoint() const {
  LevelController* levels = level.Get();
  Level* current = levels != nullptr ? levels->CurrentLevel() : nullptr;
  return current != nullptr ? current->spawnPoint.Get() : nullptr;
}

// The two numbers are separate: score goes through the multiplier in IncreaseScore, while shown is
// handed to the pop-up as it is.
void GameplayController::CreditScore(int score, Vector3 at, int shown, bool healthIcon) {
  IncreaseScore(score);
  if (ScorePopUpController* popUps = scorePopUps.Get()) popUps->Spawn(at, shown, healthIcon);
}

// Draws a fraction straight onto the bar without changing currentExp; the next SetScore outside
// god mode draws over it.
void GameplayController::ShowScoreBar(float fraction) {
  if (IRunHud* hud = Hud()) hud->UpdateScore(fraction);
}

IRun::Totals GameplayController::RunTotals() const {
  return Totals{.score = totalScoreGained,
                .durationSeconds = RunDuration(),
                .abilityActivations = abilityActivationCount,
                .rushes = dinoRushCount};
}

// The dinosaur's event is raised again here, so the HUD can listen to this controller once,
// whichever dinosaur runs.
void GameplayController::PlayerChangedHealth(int health) { OnHealthChanged.Invoke(health); }

void GameplayController::ScoreMultiplierChanged(float multiplier) { onScoreMultiplierChanged.Invoke(multiplier); }

// The dinosaur dies first and 1.5 seconds pass before anything is recorded. The progression has
// the score before onRunEnded is raised, so its listeners can read the updated figures.
platform::Routine GameplayController::Defeat() {
  if (Player* dino = player.Get()) dino->Die();
  co_await platform::WaitForSeconds{1.5f};
  if (ProgressionController* progression = Progression(gameController)) {
    progression->UpdateScore(totalScoreGained);
    progression->IncreaseMilestoneProgress(totalScoreGained);
  }
  onRunEnded.Invoke();
  // The result screen comes before the menu; its continue button goes on to MainMenu.
  if (gameController != nullptr) gameController->ChangeRunState(RunState::DefeatMenu);
}
