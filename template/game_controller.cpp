/*
 * Runs the game from start-up to saving. Once the core is ready, the storages are chosen and
 * Restart initializes the UI, the plugins and the child behaviours in a fixed order before the
 * main menu is entered; HandleUpdate then passes frames on while the game is started and not
 * paused. Saves are pulled: the save manager asks the "Game" handler, which has the controller
 * collect the registered behaviours' records. Behaviours reach one another through the controller
 * pointer that Initialize gives them, so their lookups return null before that call.
 */
#include "template/game_controller.h"

#include <stdexcept>

#include "framework/core/core.h"
#include "framework/ui_kit/ui_kit.h"
#include "platform/input/input.h"
#include "template/app_version.h"

using Korvel::Core;
using Korvel::DevLog;

namespace {
// Built once and kept for the life of the program, so the settings getters can return a reference
// even when no asset is assigned.
const GameSettings& DefaultGameSettings() {
  static const GameSettings settings;
  return settings;
}
const ArtSettings& DefaultArtSettings() {
  static const ArtSettings settings;
  return settings;
}
}  // namespace

// ---- the "Game" save handler ---------------------------------------------------------------------

// Hands the controller's data to the storage whenever the save manager saves; stores nothing of
// its own and writes nothing: the manager writes once for every handler.
class GameController::SaveGame final : public Korvel::ISaveDataHandler {
public:
  explicit SaveGame(GameController& controller) : _gameController(&controller) {}

  std::string SaveDataKey() const override { return "Game"; }
  int SaveDataVersion() const override { return 1; }
  // Reports dirty at all times, since changes are marked in the behaviours' own flags, which this
  // handler does not look at.
  bool IsDirtySaveData() const override { return true; }
  void SetIsDirtySaveData(bool) override {}
  void CreateNewSaveData() override {}
  std::optional<std::string> GetSaveData() override {
    // This runs inside a save. CollectSaveData only fills the storage; calling SaveData here
    // instead would start the save manager again from within its own save.
    _gameController->CollectSaveData();
    return std::nullopt;
  }
  void LoadSaveDataWrapper(const Korvel::SaveDataWrapper*) override { ConvertFromLastVersion(); }
  void ReloadSaveDataWrapper(const Korvel::SaveDataWrapper* loaded) override {
    if (loaded != nullptr) ConvertFromLastVersion();
  }
  std::string GenerateSaveNote() const { return ""; }

private:
  void ConvertFromLastVersion() {
    Korvel::BaseSaveController* save = _gameController->saveGame;
    _gameController->HandleOldSaveGameConversions(
        save != nullptr ? save->GetString(BaseGameController::SAVE_LastVersion, "") : "");
  }
  GameController* _gameController;
};

// ---- interaction blocker ---------------------------------------------------------------------------

bool InteractionBlocker::Blocked() const {
  // Without a core nothing counts as blocked, even inside a running span; HandleUpdate then ends
  // the block at its next call.
  if (Core::Instance() == nullptr) return false;
  return blockReason_ != InteractionBlockReason::NotBlocked && platform::Time::RealtimeDouble() < blockUntil_;
}

// A second call replaces the running block instead of adding to it: 0.5 s blocked at 10.0 ends at
// 10.5, but a 0.2 s block made at 10.1 moves the end to 10.3. The replaced block raises neither
// onUnblock nor onTimeOut. The fields are set before onBlock, so its listeners already see the new
// block.
void InteractionBlocker::Block(InteractionBlockReason reason, float duration) {
  if (reason == InteractionBlockReason::NotBlocked) {
    throw std::invalid_argument(
        platform::Format("{0} is not a valid reason for blocking.", InteractionBlockReasonName(reason)));
  }
  blockReason_ = reason;
  blockUntil_ = platform::Time::RealtimeDouble() + static_cast<double>(duration);
  Core* core = Core::Instance();
  // Without a core the device's own UTC clock supplies the date.
  const KV::Time::DateTime now = core != nullptr ? core->CurrentTimeUtc()
                                                 : KV::Time::DateTime::FromTicks(KV::Time::DateTime::DeviceUtcTicks(),
                                                                                 KV::Time::DateTimeKind::Utc);
  blockTimeOut_ = KV::Time::DateTime::FromTicks(
      now.ticks + static_cast<std::int64_t>(static_cast<double>(duration) * KV::Time::DateTime::TicksPerSecond),
      KV::Time::DateTimeKind::Utc);
  DevLog::Log("", "[Interaction] Blocking for {0} seconds (block reason: {1}, time out: {2})", duration,
              InteractionBlockReasonName(reason), blockTimeOut_.ToIso8601());
  onBlock.Invoke(reason);
}

void InteractionBlocker::Unblock() {
  if (blockReason_ == InteractionBlockReason::NotBlocked) return;
  // Kept before the reset because the event carries the old reason. The fields are cleared before
  // the event is raised, so a listener that blocks again from inside it is not overwritten.
  const InteractionBlockReason former = blockReason_;
  DevLog::Log("", "[Interaction] Unblocking interaction (Former block: {0})", InteractionBlockReasonName(former));
  Core* core = Core::Instance();
  blockTimeOut_ = core != nullptr ? core->CurrentTimeUtc() : KV::Time::DateTime::MinValue();
  blockUntil_ = 0.0;
  blockReason_ = InteractionBlockReason::NotBlocked;
  onUnblock.Invoke(former);
}

// Blocked() turns false by itself when the time is up; this call clears the reason and tells the
// listeners. A block that runs out raises onTimeOut once, and not onUnblock.
void InteractionBlocker::HandleUpdate() {
  if (blockReason_ == InteractionBlockReason::NotBlocked || Blocked()) return;
  const InteractionBlockReason former = blockReason_;
  DevLog::Log("[Interaction]", " Block timed out, unblocking (Former block: {0})", InteractionBlockReasonName(former));
  blockReason_ = InteractionBlockReason::NotBlocked;
  onTimeOut.Invoke(former);
}

// ---- base controller ---------------------------------------------------------------------------

GameController* BaseGameController::gameController = nullptr;
KV::Time::DateTime BaseGameController::currentTimeUtc = KV::Time::DateTime::MinValue();

BaseGameController::BaseGameController() : interactionBlocker(std::make_unique<InteractionBlocker>()) {}
BaseGameController::~BaseGameController() = default;

// InitializePlugins walks this list at each Restart. Duplicates are not filtered: a behaviour
// added twice is initialized twice.
void BaseGameController::AddRestartListener(GameBehaviour& gb) { additionalInitializers.emplace_back(&gb); }

// Restart calls this each time, so IsFirstRun is worked out anew there; without a storage it keeps
// its former value.
void BaseGameController::StartGame() {
  if (saveGame == nullptr) return;
  // The counter counts launches.
  IsFirstRun = saveGame->IncrementCounter("RunCounter", 0) == 1;
}

// Two switches work together: the flag stops the game clock and the children's updates in
// HandleUpdate, and the engine call stops its automatic simulation. UnpauseGame must turn both
// back.
void BaseGameController::PauseGame() {
  if (gameState) gameState->isPaused = true;
  platform::Engine::Instance().SetAutoSimulation(false);
}

void BaseGameController::UnpauseGame() {
  if (gameState) gameState->isPaused = false;
  platform::Engine::Instance().SetAutoSimulation(true);
}

// The first call on a save without the key stores the running version; later calls return that
// stored text, even after the game is updated.
std::string BaseGameController::FirstVersion() {
  if (saveGame == nullptr) return platform::Application::Version();
  if (!saveGame->HasKey(SAVE_FirstVersion)) saveGame->SetString(SAVE_FirstVersion, platform::Application::Version());
  return saveGame->GetString(SAVE_FirstVersion, "");
}

// A save without a first version counts as new and therefore as current. One with a first but no
// last version counts as older: the running version is stored, so the same question asked again
// answers true.
bool BaseGameController::HasLatestSaveGame() {
  if (saveGame == nullptr) return true;
  const std::string& current = platform::Application::Version();
  if (!saveGame->HasKey(SAVE_FirstVersion)) {
    saveGame->SetString(SAVE_FirstVersion, current);
    return true;
  }
  if (saveGame->HasKey(SAVE_LastVersion)) return saveGame->GetString(SAVE_LastVersion, "") == current;
  saveGame->SetString(SAVE_LastVersion, current);
  return false;
}

void BaseGameController::SaveVersionInfo() {
  if (saveGame != nullptr) saveGame->SetString(SAVE_LastVersion, platform::Application::Version());
}

void BaseGameController::CollectSaveData() {
  BasePersistedGameBehaviour::DebugClearSaveLog();
  for (auto& behaviour : callSaveData) {
    if (behaviour) behaviour->SaveData();
  }
  BasePersistedGameBehaviour::DebugGetSaveLog([](const std::string& line) { DevLog::Log("", line); });
  // Written after the behaviours' records, so the next start can tell which version left them.
  SaveVersionInfo();
}

void BaseGameController::ReloadSaveData() {
  for (auto& behaviour : callSaveData) {
    if (behaviour) behaviour->LoadData();
  }
  onSaveReloaded.Invoke();
}

void BaseGameController::SaveData() {
  Core* core = Core::Instance();
  if (core == nullptr || !core->save.EnableSaveGame()) return;
  // The secure store belongs to the save manager, whose save calls back into CollectSaveData;
  // collecting here as well would do the work twice. Any other store has no such callback, so it
  // is collected and written directly.
  if (saveGame == &core->save.secure) {
    core->save.SaveGame();
  } else {
    CollectSaveData();
    if (saveGame != nullptr) saveGame->Save(true);
  }
  // Both pointers may name one store, as the base InitializeStorage sets them; the comparison
  // keeps it from being written twice.
  if (preferences != nullptr && preferences != saveGame) preferences->Save(true);
}

void BaseGameController::DestroySaveGame() {
  if (Core* core = Core::Instance()) core->ClearSaveAndQuit();
}

// The remainder is the time passed since midnight: 15:30 less fifteen and a half hours is 00:00 of
// the same day. The kind is kept, so the result is still local time. It is as fresh as the last
// UpdateCurrentTime.
KV::Time::DateTime BaseGameController::LocalMidnight() {
  const KV::Time::DateTime local = CurrentTimeLocal();
  return KV::Time::DateTime::FromTicks(local.ticks - local.ticks % KV::Time::DateTime::TicksPerDay, local.kind);
}

void BaseGameController::UpdateCurrentTime() {
  // Without a core the last known time stays in place.
  if (Core* core = Core::Instance()) currentTimeUtc = core->CurrentTimeUtc();
}

// The default for a single store: preferences and game save share it. GameController overrides
// this with two separate ones.
void BaseGameController::InitializeStorage() { preferences = saveGame; }

void BaseGameController::InitializeUI() {
  if (uiController && gameController != nullptr) uiController->Initialize(*gameController);
}

void BaseGameController::InitializePlugins() {
  if (gameController == nullptr) return;
  // A plugin must not call AddRestartListener from its Initialize, since growing the vector would
  // invalidate this loop.
  for (auto& plugin : additionalInitializers) {
    if (plugin) plugin->Initialize(*gameController);
  }
}

const GameSettings& BaseGameController::GetGameSettings() const {
  return gameSettingsAsset ? gameSettingsAsset->Data() : DefaultGameSettings();
}

const ArtSettings& BaseGameController::GetArtSettings() const {
  return artSettingsAsset ? artSettingsAsset->Data() : DefaultArtSettings();
}

// A mobile system may end a paused app without further notice, so going into the background is the
// moment to save. Coming back, with pause false, writes nothing.
void BaseGameController::OnApplicationPause(bool pause) {
  // Before start-up finished there is nothing of ours worth writing.
  if (!gameState || !gameState->isStarted || !pause) return;
  DevLog::Log(this, "", "Saving on Pause");
  SaveData();
}

// ---- game controller -----------------------------------------------------------------------------

GameController::GameController() : _saveGame(std::make_unique<SaveGame>(*this)) {}

GameController::~GameController() = default;

// Both pointers are set in Awake because code run from Start onwards, such as InitializeUI and
// InitializePlugins, reads gameController and does nothing while it is null.
void GameController::Awake() {
  instance = this;
  gameController = this;
}

void GameController::OnDestroy() {
  if (gameController == this) gameController = nullptr;
  AbstractGameController::OnDestroy();
}

void GameController::HandleStart() {
  if (auto* module = dynamic_cast<ITouchInputModule*>(touchModule.Get())) module->SetGameController(this);
  // Made before the core is ready, with isStarted false, so HandleUpdate serves only the
  // interaction blocker until Restart has finished with the children.
  gameState = std::make_unique<GameState>();
  platform::Application::SetTargetFrameRate(60);
  platform::Application::SetSleepTimeout(platform::SleepTimeout::NeverSleep);
  // The callback may come after this controller is gone; the reference then tests false and
  // start-up goes no further.
  platform::Ref<GameController> self(this);
  Core::AddOnInitialized([self] {
    if (self) self->WaitForCore();
  });
}

// The storage has to come first, as Restart reads the last version from it and the behaviours load
// their records. Passing false keeps the GameState made in HandleStart.
void GameController::WaitForCore() {
  InitializeStorage();
  Restart(false);
}

void GameController::InitializeStorage() {
  DevLog::Log("GameController", "InitializeStorage");
  Core* core = Core::Instance();
  if (core == nullptr) return;
  // Added before Restart raises the event. SaveData does nothing while saving is disabled, and
  // this enables it once the behaviours have been initialized.
  onGameInitEnd.Add([] {
    if (Core* c = Core::Instance()) c->save.SetEnableSaveGame(true);
  });
  // Registered before saveGame and preferences are set; a load called back from here would find
  // both null, and the conversions then do nothing.
  core->save.RegisterSaveGameHandler(*_saveGame);
  saveGame = &core->save.secure;
  // The unique_ptr owns the store and preferences is a plain view of it, so it lives as long as
  // the controller.
  ownedPreferences_ = std::make_unique<Korvel::PreferencesController>();
  preferences = ownedPreferences_.get();
}

// The order carries the start-up. Conversions run before Initialize, where persisted behaviours
// load their records, so they load converted data. isStarted is set only after the children are
// initialized, which keeps HandleUpdate from reaching one that has no controller yet.
void GameController::Restart(bool resetState) {
  onGameInit.Invoke();
  if (resetState || !gameState) gameState = std::make_unique<GameState>();
  HandleOldSaveGameConversions(saveGame != nullptr ? saveGame->GetString(SAVE_LastVersion, "") : "");
  InitializeUI();
  InitializePlugins();
  if (auto* slots = dynamic_cast<ISaveSlots*>(saveSlots.Get())) slots->Initialize(*this);
  // Looked up before the children are initialized, so they can use it in OnInitialize. The UI and
  // the plugins come earlier and cannot count on it during the first start.
  analytics = Core::GetService<IGameAnalytics>();
  if (analytics != nullptr) analytics->StartTracking();
  for (GameBehaviour* child : {input.Get(), progression.Get(), gameplay.Get(), camera.Get(), effects.Get()}) {
    if (child != nullptr) child->Initialize(*this);
  }
  gameState->isStarted = true;
  Korvel::SplashScreenFade::FadeOutScreen();
  StartGame();
  if (IsFirstRun) {
    // The first version is stored even while no analytics service is there to hear of it.
    const std::string firstVersion = FirstVersion();
    if (analytics != nullptr) analytics->SendStartVersion(firstVersion);
  }
  onGameInitEnd.Invoke();
  // Comes after the behaviours have subscribed, so they hear of the change. A Restart made while
  // already in MainMenu raises no run-state event, because ChangeRunState drops an unchanged
  // state.
  if (gameController != nullptr) gameController->ChangeRunState(RunState::MainMenu);
  // The very first launch goes straight into a run.
  auto* progress = dynamic_cast<IProgressionController*>(progression.Get());
  auto* play = dynamic_cast<IGameplayController*>(gameplay.Get());
  if (progress != nullptr && play != nullptr && progress->RunsStarted() == 0) StartFirstRunWhenAllowed();
}

bool GameController::RunsMayStart() const {
  IRunStartGate* gate = runStartGate.Get();
  return gate == nullptr || gate->IsOpen();
}

void GameController::StartFirstRunWhenAllowed() {
  auto* play = dynamic_cast<IGameplayController*>(gameplay.Get());
  if (play == nullptr) return;
  if (RunsMayStart()) {
    play->StartNewLevel();
    return;
  }
  // The gate opens once; the run starts then, unless the player already started one.
  platform::Ref<GameController> self(this);
  // A gate is sure to exist here, as RunsMayStart is true without one.
  runStartGate->Opened().Add([self] {
    GameController* controller = self.Get();
    // Tested when the gate opens, not when the listener is added: the controller may be gone by
    // then, or the game may have left the main menu.
    if (controller == nullptr || controller->CurrentRunState() != RunState::MainMenu) return;
    auto* progress = dynamic_cast<IProgressionController*>(controller->progression.Get());
    auto* run = dynamic_cast<IGameplayController*>(controller->gameplay.Get());
    if (progress != nullptr && run != nullptr && progress->RunsStarted() == 0) run->StartNewLevel();
  });
}

void GameController::HandleUpdate() {
  // Comes before the pause test, so a block made by a button press still times out while the game
  // is paused or starting.
  interactionBlocker->HandleUpdate();
  if (!gameState || !gameState->isStarted || gameState->isPaused) return;
  gameState->gameTime += platform::Time::DeltaTime();
  onGameTime.Invoke(gameState->gameTime);
  // The first pass only stores the clock, since -1 marks that there is no earlier reading. After
  // that 10.00 followed by 10.02 reports 0.02. The subtraction is done in double and only the
  // small result is narrowed, which keeps its precision in a long session.
  const double clock = platform::Time::CurrentTimeDouble();
  if (lastPlayClock_ >= 0.0 && analytics != nullptr)
    analytics->UpdatePlayTime(static_cast<float>(clock - lastPlayClock_));
  lastPlayClock_ = clock;
  // Input goes first and the camera after gameplay, so each sees what the earlier ones changed in
  // this frame; the UI follows them all. Effects are initialized in Restart but get no turn here.
  for (GameBehaviour* child : {input.Get(), progression.Get(), gameplay.Get(), camera.Get()}) {
    if (child != nullptr) child->HandleUpdate();
  }
  if (uiController) uiController->HandleUpdate();
}

// The state is stored before the event, so a listener that reads CurrentRunState gets the new one.
// Asking for the current state again raises nothing.
void GameController::ChangeRunState(RunState nextState) {
  if (nextState == currentRunState_) return;
  currentRunState_ = nextState;
  OnRunStateChanged.Invoke(nextState);
}

platform::Ref<GameBehaviour> GameController::Effects() const { return effects; }

void GameController::HandleOldSaveGameConversions(const std::string& previous) {
  // Runs ahead of the version test because the older texts entry is recognised by its own key, so
  // a save without a last version is still converted.
  ConvertCustomSaveData();
  if (previous.empty()) return;
  // No save layout needs converting yet; the check marks where a conversion would go.
  if (AppVersion::FromVersionString(previous).IsOlderOrSameMajor(0)) return;
}

int GameController::ConvertCustomSaveData() {
  if (preferences == nullptr || saveGame == nullptr) return 0;
  const std::string text = preferences->GetString(SAVE_Secrets, "");
  if (text.empty()) return 0;
  Korvel::StringDictionary secrets;
  try {
    using Korvel::SerializationUtility;
    const std::string xml =
        SerializationUtility::DecodeToXml(SerializationUtility::FromStringBase64(text), true, nullptr);
    // A refused parse is turned into an exception so that it shares the handler with decoding
    // errors; the message is not used.
    if (!Korvel::XmlUtility::DeserializeXML(secrets, platform::Xml::ReadFragment(xml))) throw std::runtime_error("");
  } catch (const std::exception&) {
    DevLog::LogError(
        "GameController",
        "The older save entry \"Secrets\" could not be read; it is kept as it is and nothing was converted");
    return 0;
  }
  int copied = 0;
  for (const auto& [key, value] : secrets.Pairs()) {
    // With three older entries of which the save already holds one, two are copied and the held
    // one keeps its value.
    if (saveGame->HasKey(key)) continue;
    saveGame->SetString(key, value);
    ++copied;
  }
  if (copied > 0 && !saveGame->Save()) {
    DevLog::LogError(
        "GameController",
        "The entries of the older save entry \"Secrets\" could not be written; they are converted again at "
        "the next start");
    return copied;
  }
  preferences->SetString(SAVE_Secrets, "");
  preferences->Save();
  return copied;
}

// ---- behaviours ----------------------------------------------------------------------------------

platform::Vector3 AbstractGameBehaviour::Position() const { return transform().position(); }
void AbstractGameBehaviour::SetPosition(platform::Vector3 value) { transform().SetPosition(value); }

// The pointers are set before OnInitialize because overrides already use them to reach the UI, the
// settings and the storage. Each Restart comes through here again, so an OnInitialize must bear
// being repeated.
void BaseGameBehaviour::Initialize(GameController& controller) {
  gameController = &controller;
  abstractGC = &controller;
  OnInitialize();
}

// A parent that has no controller yet leaves the child uninitialized, without a message. Parents
// therefore initialize their children from their own OnInitialize, when the pointer is set.
void BaseGameBehaviour::Initialize(GameBehaviour& parent) {
  if (parent.Controller() != nullptr) Initialize(*parent.Controller());
}

const GameSettings& BaseGameBehaviour::GetGameSettings() const {
  return gameController != nullptr ? gameController->GetGameSettings() : DefaultGameSettings();
}
const ArtSettings& BaseGameBehaviour::GetArtSettings() const {
  return gameController != nullptr ? gameController->GetArtSettings() : DefaultArtSettings();
}
Korvel::BaseSaveController* BaseGameBehaviour::Preferences() const {
  return gameController != nullptr ? gameController->preferences : nullptr;
}
Korvel::BaseSaveController* BaseGameBehaviour::SaveGame() const {
  return gameController != nullptr ? gameController->saveGame : nullptr;
}
// A behaviour without a controller counts as not running, so callers need no null test of their
// own.
bool BaseGameBehaviour::IsNotRunning() const { return gameController == nullptr || gameController->IsNotRunning(); }

void BaseGameBehaviour::BlockInteractionGenericButton() {
  if (gameController != nullptr) gameController->interaction().Block(InteractionBlockReason::GenericButtonPress, 0.5f);
}

// This and the lookups below read the controller's references at each call instead of keeping
// copies, so a reassigned one is picked up. They give null before Initialize and for an empty
// slot, and callers must expect that.
IGameAnalytics* GameBehaviour::GameAnalytics() const { return gameController ? gameController->analytics : nullptr; }
GameBehaviour* GameBehaviour::Camera() const { return gameController ? gameController->camera.Get() : nullptr; }
GameBehaviour* GameBehaviour::Effects() const { return gameController ? gameController->effects.Get() : nullptr; }
UIController* GameBehaviour::UI() const { return gameController ? gameController->uiController.Get() : nullptr; }
GameBehaviour* GameBehaviour::Gameplay() const { return gameController ? gameController->gameplay.Get() : nullptr; }
GameBehaviour* GameBehaviour::InputSystem() const { return gameController ? gameController->input.Get() : nullptr; }

void UIController::OnInitialize() {
  for (GameBehaviour* screen : {hud.Get(), endScreen.Get(), mainMenu.Get()}) {
    if (screen == nullptr) continue;
    // Every text setter of the screen takes its room now, woken or not, so a text first shown in
    // play (the end screen's, a multiplier's first pop) takes no memory there.
    screen->gameObject().ForEachComponentInChildren<Korvel::SetTextCore>(
        [](Korvel::SetTextCore& text) { text.ReserveRoom(); }, true);
    // Picks the overload for a parent, which passes on the game controller this object was given.
    screen->Initialize(*this);
  }
}

void UIController::HandleUpdate() {
  // The end screen and the main menu get no frame call from here.
  if (hud) hud->HandleUpdate();
}

void CameraController::OnInitialize() {
  // A Restart initializes the camera again; without this removal the handler would be subscribed
  // twice and run twice for each change. The controller is remembered in subscribed_ so that
  // OnDestroy removes the handler from the one it was added to.
  if (subscribed_) subscribed_->OnRunStateChanged.Remove(this);
  subscribed_.Reset(gameController);
  if (gameController != nullptr) gameController->OnRunStateChanged.Add(this, &CameraController::OnRunStateChanged);
}

void CameraController::OnDestroy() {
  if (subscribed_) subscribed_->OnRunStateChanged.Remove(this);
  subscribed_.Reset();
}

void CameraController::OnRunStateChanged(RunState state) {
  // The view is shown in MainMenu and hidden in every other state. Since Restart enters MainMenu
  // after initializing the camera, the first change already arrives here.
  if (mainMenuView) mainMenuView->SetActive(state == RunState::MainMenu);
}

IFollowCamera* CameraController::PlayerCamera() const { return dynamic_cast<IFollowCamera*>(playerCamera.Get()); }

void CameraController::Follow(platform::Transform* cameraPoint) {
  if (IFollowCamera* follow = PlayerCamera()) follow->Follow(cameraPoint);
}

void InputController::OnInitialize() {
  // Without a UI controller the joystick assigned to this object stays in use.
  if (UIController* ui = UI()) joystick = ui->joystick;
}

platform::Vector2 InputController::CurrentDirection() const {
  // The on-screen joystick, or the keyboard / gamepad axes, whichever is pushed further: a
  // desktop player can start and steer a run without touching the screen.
  platform::Vector2 stick(0.0f);
  if (auto* joystickWidget = platform::ComponentCast<IJoystick>(joystick.Get())) stick = joystickWidget->Direction();
  platform::Vector2 keys(platform::Input::GetAxisRaw("Horizontal"), platform::Input::GetAxisRaw("Vertical"));
  const float keyLength = glm::length(keys);
  // Two full axes give (1, 1), of length 1.41, which becomes about (0.71, 0.71); a diagonal is
  // then no faster than a straight push and compares fairly with the joystick's 0 to 1. Shorter
  // vectors keep their length, and a zero vector is never divided.
  if (keyLength > 1.0f) keys /= keyLength;
  // The keys win only when strictly longer, so on a tie the joystick is used; with neither pushed
  // the result is zero.
  return glm::length(keys) > glm::length(stick) ? keys : stick;
}

bool InputController::IsTouching() const { return platform::Input::touchCount() > 0; }
