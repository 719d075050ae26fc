// A marker where enemies spawned by the threat controller may appear.
#pragma once

#include "platform/core/core.h"

class LevelEnemySpawnPoint : public platform::Component {
public:
  platform::Vector3 Position() const { return position_; }
  void OnEnable() override;

private:
  platform::Vector3 position_{0.0f};
  bool captured_ = false;
};
