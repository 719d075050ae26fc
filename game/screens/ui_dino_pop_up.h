// The pop-up about the selected dinosaur's size class: what it can eat, and up to three pictures
// of enemies it can take on with their size names; an apex predator shows its own note instead.
#pragma once

#include "framework/core/core.h"
#include "framework/ui_kit/ui_kit.h"
#include "platform/ui/ui.h"
#include "template/game_controller.h"

class CharacterSettings;
class DinoSettings;

class UIEnemyInfo : public platform::Component {
public:
  platform::Ref<platform::Image> dino;
  platform::Ref<Korvel::SetTextCore> dinoSize;

  void Setup(const platform::FileRef& image, const std::string& size);
};

class UIDinoPopUp : public GameBehaviour {
public:
  platform::Ref<Korvel::SetTextCore> topInfoText;
  platform::Ref<Korvel::SetTextCore> infoText;
  platform::Ref<platform::Image> sizeIcon;
  platform::Ref<platform::Button> closeButton;
  platform::Ref<platform::Button> backgroundButton;
  platform::Ref<platform::Animator> anim;
  const Korvel::AnimatorParameter closeParam{"Close"};
  platform::Ref<UIEnemyInfo> dino1;
  platform::Ref<UIEnemyInfo> dino2;
  platform::Ref<UIEnemyInfo> dino3;
  platform::Ref<platform::GameObject> apexInfo;
  float closeDelay = 0.25f;  // seconds the close animation plays before the pop-up hides [>= 0]

  void OnInitialize() override;
  void OnDestroy() override;
  // Hidden from outside while closing, the close routine stops with the object: forget it, or
  // every later Close would be refused.
  void OnDisable() override { routine = {}; }
  void Open(const DinoSettings* settings);
  // With the size table to read the dinosaur's class from (none: the pop-up opens empty).
  void Open(const DinoSettings* settings, const CharacterSettings* sizes);
  void Close();
  bool IsClosing() const { return static_cast<bool>(routine); }

private:
  platform::Routine _Close();

  platform::Coroutine routine;
  platform::Ref<platform::Button> listenedClose_;
  platform::Ref<platform::Button> listenedBackground_;
};
