// The spine of the game: the game controller with its start-up order, frame-update chain,
// game clock and run-state machine, and the behaviours it initializes and drives. Three layers:
// a game-independent template (Abstract*), a reusable base (Base*) and this game's classes.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "framework/core/core.h"
#include "platform/core/core.h"
#include "template/settings.h"

namespace Korvel {
class BaseSaveController;
}

class GameController;
class GameBehaviour;
class BasePersistedGameBehaviour;
class UIController;

enum class RunState : int {
  None = -1,
  MainMenu = 0,
  GameplayStart = 1,
  WaitForInput = 2,
  Gameplay = 3,
  DefeatEndSequence = 4,
  DefeatMenu = 5,
  VictoryMenu = 6,
};
const char* RunStateName(RunState state);

using RunStateEvent = platform::Event<RunState>;

// ---- seams: what later rooms plug in; the controller skips any that is missing -----------------

// The run lifecycle (gameplay controller).
class IGameplayController {
public:
  virtual ~IGameplayController() = default;
  virtual void StartNewLevel() = 0;
};

// The persisted progression record's view the controller needs for the quick start.
class IProgressionController {
public:
  virtual ~IProgressionController() = default;
  virtual int RunsStarted() const = 0;
};

// The game's analytics service, found among the core's services.
class IGameAnalytics {
public:
  virtual ~IGameAnalytics() = default;
  virtual void StartTracking() = 0;
  virtual void SendStartVersion(const std::string& version) = 0;
  virtual void UpdatePlayTime(float deltaTime) = 0;
};

// What must be settled before any run starts (the consent prompt). The controller starts a first
// launch's run only once the gate is open, at the moment it opens; the bot waits for it too.
class IRunStartGate {
public:
  virtual ~IRunStartGate() = default;
  virtual bool IsOpen() const = 0;
  // Raised once, when the gate opens.
  virtual platform::VoidEvent& Opened() = 0;
};

// The scene's touch input module, which suppresses presses while interaction is blocked.
class ITouchInputModule {
public:
  virtual ~ITouchInputModule() = default;
  virtual void SetGameController(GameController* controller) = 0;
};

// The on-screen joystick.
class IJoystick {
public:
  virtual ~IJoystick() = default;
  virtual platform::Vector2 Direction() const = 0;  // length 0..1
};

// The camera rig's follow camera.
class IFollowCamera {
public:
  virtual ~IFollowCamera() = default;
  virtual void Follow(platform::Transform* target) = 0;
  // World units from the followed point; the dinosaur widens it as it grows.
  virtual platform::Vector3 FollowOffset() const = 0;
  virtual void SetFollowOffset(platform::Vector3 offset) = 0;
};

// Save slots of the framework (initialized at start-up when the scene has them).
class ISaveSlots {
public:
  virtual ~ISaveSlots() = default;
  virtual void Initialize(GameController& controller) = 0;
};

// ---- interaction blocker -----------------------------------------------------------------------

enum class InteractionBlockReason : int { NotBlocked = 0, GenericButtonPress = 1 };
const char* InteractionBlockReasonName(InteractionBlockReason reason);
using InteractionBlockEvent = platform::Event<InteractionBlockReason>;

// Blocks presses for a while after a button press; the time-out is on the core's clock.
class InteractionBlocker {
public:
  bool Blocked() const;
  // Throws std::invalid_argument for NotBlocked.
  void Block(InteractionBlockReason reason, float duration);
  void Unblock();
  void HandleUpdate();
  InteractionBlockReason BlockReason() const { return blockReason_; }
  KV::Time::DateTime blockTimeOut() const { return blockTimeOut_; }

  InteractionBlockEvent onBlock;
  InteractionBlockEvent onUnblock;
  InteractionBlockEvent onTimeOut;

private:
  InteractionBlockReason blockReason_ = InteractionBlockReason::NotBlocked;
  // The date the block ends, for the log and readers; the network clock may jump under it.
  KV::Time::DateTime blockTimeOut_ = KV::Time::DateTime::MinValue();
  // When the block ends on the monotonic real-time clock [seconds since start]: a span is
  // measured there, so a jump of the date (the first network answer) neither stretches nor
  // cuts it.
  double blockUntil_ = 0.0;
};

// ---- controllers -------------------------------------------------------------------------------

class AbstractGameController : public platform::Component {
public:
  // The current controller (read as AbstractGC).
  static AbstractGameController* AbstractGC() { return instance; }

  virtual float GameTime() const = 0;
  virtual void SetGameTime(float value) = 0;
  virtual void HandleStart() = 0;
  virtual void HandleUpdate() = 0;

  void Start() override { HandleStart(); }
  void Update() override { HandleUpdate(); }
  void OnDestroy() override;

  Korvel::BaseSaveController* preferences = nullptr;
  Korvel::BaseSaveController* saveGame = nullptr;

protected:
  static AbstractGameController* instance;
};

class BaseGameController : public AbstractGameController {
public:
  struct GameState {
    bool isStarted = false;
    bool isPaused = false;
    float gameTime = 0.0f;  // seconds
  };

  static constexpr const char* SAVE_FirstVersion = "FirstTimeAppVersion";
  static constexpr const char* SAVE_LastVersion = "LastAppVersion";

  BaseGameController();
  ~BaseGameController() override;

  bool IsStarted() const { return gameState && gameState->isStarted; }
  bool IsPaused() const { return gameState && gameState->isPaused; }
  float GameTime() const override { return gameState ? gameState->gameTime : 0.0f; }
  void SetGameTime(float value) override {
    if (gameState) gameState->gameTime = value;
  }
  bool IsNotRunning() const { return !gameState || !gameState->isStarted || gameState->isPaused; }
  bool IsRunning() const { return !IsNotRunning(); }

  void AddRestartListener(GameBehaviour& gb);
  virtual void StartGame();
  virtual void PauseGame();
  virtual void UnpauseGame();
  std::string FirstVersion();
  bool HasLatestSaveGame();
  void SaveVersionInfo();
  // Saves now: one write of the save manager, which collects this controller's data through
  // its "Game" handler, plus the preferences when they are a storage of their own.
  void SaveData();
  // Hands every persisted behaviour's changes and the version info to the storage, unwritten.
  void CollectSaveData();
  // After the save under the controller changed (a save slot was loaded): every persisted
  // behaviour written by SaveData reads its record again, so none writes its older copy over
  // the loaded save; then onSaveReloaded is raised for the screens that show the records.
  void ReloadSaveData();
  virtual void DestroySaveGame();

  static KV::Time::DateTime CurrentTime() { return currentTimeUtc; }
  static KV::Time::DateTime CurrentTimeUtc() { return currentTimeUtc; }
  static KV::Time::DateTime CurrentTimeLocal() { return currentTimeUtc.ToLocalTime(); }
  static KV::Time::DateTime LocalMidnight();
  static void UpdateCurrentTime();

  virtual void InitializeStorage();
  virtual void InitializeUI();
  virtual void InitializePlugins();

  const GameSettings& GetGameSettings() const;
  const ArtSettings& GetArtSettings() const;
  InteractionBlocker& interaction() { return *interactionBlocker; }

  void OnApplicationPause(bool pause) override;

  std::vector<platform::Ref<GameBehaviour>> additionalInitializers;
  std::unique_ptr<GameState> gameState;
  static GameController* gameController;
  platform::Ref<UIController> uiController;
  bool IsFirstRun = false;
  platform::VoidEvent onGameInit;
  platform::VoidEvent onGameInitEnd;
  platform::VoidEvent onSaveReloaded;
  platform::FloatEvent onGameTime;
  platform::FloatEvent onGameOver;  // declared; nothing raises it
  platform::AssetRef<AssetGameSettings> gameSettingsAsset;
  platform::AssetRef<AssetArtSettings> artSettingsAsset;
  std::vector<platform::Ref<BasePersistedGameBehaviour>> callSaveData;
  platform::Ref<platform::Component> touchModule;  // an ITouchInputModule
  std::unique_ptr<InteractionBlocker> interactionBlocker;

protected:
  static KV::Time::DateTime currentTimeUtc;
  // Owns the plain preferences store when the game save is a different one.
  std::unique_ptr<Korvel::BaseSaveController> ownedPreferences_;
};

class GameController : public BaseGameController {
public:
  class SaveGame;  // the "Game" save handler

  GameController();
  ~GameController() override;

  void Awake() override;
  void OnDestroy() override;
  void HandleStart() override;
  void HandleUpdate() override;
  void InitializeStorage() override;

  void ChangeRunState(RunState nextState);
  RunState CurrentRunState() const { return currentRunState_; }
  void Restart(bool resetState = true);
  platform::Ref<GameBehaviour> Effects() const;

  // Runs the conversions for saves written by older versions: the older texts entry below, at
  // every start-up; no save layout of a released version needs converting yet.
  void HandleOldSaveGameConversions(const std::string& previous);
  // An older layout kept texts of the game in the preferences entry "Secrets": a dictionary of
  // texts, compressed and not encrypted, as the Base64 text of its blob. Every entry the game save
  // does not hold yet is copied into it (an entry the save already holds is newer and stays), the
  // save is written, and only then is "Secrets" cleared, so a failed write converts again at the
  // next start. An unreadable entry is kept as it is and logged. Returns the entries copied.
  int ConvertCustomSaveData();
  static constexpr const char* SAVE_Secrets = "Secrets";

  platform::Ref<GameBehaviour> camera;           // CameraController
  platform::Ref<GameBehaviour> effects;          // EffectController
  platform::Ref<platform::Component> saveSlots;  // optional ISaveSlots
  std::unique_ptr<SaveGame> _saveGame;
  IGameAnalytics* analytics = nullptr;
  RunStateEvent OnRunStateChanged;
  platform::Ref<GameBehaviour> gameplay;      // an IGameplayController
  platform::Ref<GameBehaviour> input;         // InputController
  platform::Ref<GameBehaviour> progression;   // an IProgressionController
  platform::Ref<IRunStartGate> runStartGate;  // optional
  // No gate, or an open one.
  bool RunsMayStart() const;

private:
  void WaitForCore();
  void StartFirstRunWhenAllowed();
  RunState currentRunState_ = RunState::None;
  double lastPlayClock_ = -1.0;
  bool storageReady_ = false;
};

// ---- behaviours --------------------------------------------------------------------------------

class AbstractGameBehaviour : public platform::Component {
public:
  platform::Vector3 Position() const;
  void SetPosition(platform::Vector3 value);
  virtual Korvel::BaseSaveController* Preferences() const = 0;
  virtual Korvel::BaseSaveController* SaveGame() const = 0;
  virtual bool IsNotRunning() const = 0;
  bool IsRunning() const { return !IsNotRunning(); }
  virtual void OnInitialize() = 0;

  AbstractGameController* abstractGC = nullptr;  // nothing reads it
};

class BaseGameBehaviour : public AbstractGameBehaviour {
public:
  void Initialize(GameController& controller);
  void Initialize(GameBehaviour& parent);
  const GameSettings& GetGameSettings() const;
  const ArtSettings& GetArtSettings() const;
  Korvel::BaseSaveController* Preferences() const override;
  Korvel::BaseSaveController* SaveGame() const override;
  bool IsNotRunning() const override;
  virtual void HandleUpdate() {}
  void BlockInteractionGenericButton();
  GameController* Controller() const { return gameController; }

protected:
  GameController* gameController = nullptr;
};

class GameBehaviour : public BaseGameBehaviour {
public:
  IGameAnalytics* GameAnalytics() const;
  GameBehaviour* Camera() const;
  GameBehaviour* Effects() const;
  UIController* UI() const;
  GameBehaviour* Gameplay() const;
  GameBehaviour* InputSystem() const;
};

class BaseUIController : public GameBehaviour {
public:
  virtual UIController& This() = 0;

  platform::Ref<platform::Component> joystick;  // an IJoystick
  platform::Ref<GameBehaviour> endScreen;
  platform::Ref<GameBehaviour> hud;
  platform::Ref<GameBehaviour> mainMenu;
};

class UIController : public BaseUIController {
public:
  UIController& This() override { return *this; }
  // Initializes the HUD, then the end screen, then the main menu, with itself as parent.
  void OnInitialize() override;
  void HandleUpdate() override;
};

class BaseUIBehaviour : public GameBehaviour {
public:
  virtual void SelfAssign(UIController& controller) = 0;
};
class UIBehaviour : public BaseUIBehaviour {};
class UIGameBehaviour : public UIBehaviour {};

class CameraController : public GameBehaviour {
public:
  void OnInitialize() override;
  void OnDestroy() override;
  void Follow(platform::Transform* cameraPoint);
  // The player camera as a follow camera; null when the asset named none or something else.
  IFollowCamera* PlayerCamera() const;

  platform::Ref<platform::Component> cameraBrain;
  platform::Ref<platform::Component> playerCamera;  // an IFollowCamera
  platform::Ref<platform::GameObject> cameraTarget;
  bool active = true;  // nothing reads it
  platform::Ref<platform::GameObject> mainMenuView;

private:
  void OnRunStateChanged(RunState state);
  platform::Ref<GameController> subscribed_;
};

class InputController : public GameBehaviour {
public:
  void OnInitialize() override;
  platform::Vector2 CurrentDirection() const;
  bool IsTouching() const;

  platform::Ref<platform::Component> joystick;
  bool firstInput = false;   // nothing reads it
  float previousMag = 0.0f;  // nothing reads it
};

class EffectController : public GameBehaviour {
public:
  void OnInitialize() override {}
};

// A game behaviour whose state record is loaded when it is initialized and written, when dirty,
// under its PersistedFieldName when the controller saves.
class BasePersistedGameBehaviour : public GameBehaviour {
public:
  // The save key; the text lives as long as the behaviour.
  virtual std::string_view PersistedFieldName() const = 0;
  virtual void TestSaveLoad() = 0;
  virtual bool IsDirty() const { return stateDirty; }
  virtual void SetIsDirty(bool value) { stateDirty = value; }
  virtual void SetDirty() { SetIsDirty(true); }
  virtual void SaveData() { SetIsDirty(false); }
  virtual bool LoadData() = 0;
  virtual void InitializeData() = 0;
  virtual void DebugAppendSaveLog() {}
  void OnInitialize() override { LoadData(); }

  static void DebugClearSaveLog() {}
  static void DebugGetSaveLog(const std::function<void(const std::string&)>& /*callback*/) {}

protected:
  bool stateDirty = false;
};
