// How a power-up held by the dinosaur is driven. Mounted weapons implement it.
#pragma once

#include "template/settings.h"

class IHeldPowerUp {
public:
  virtual ~IHeldPowerUp() = default;
  virtual PowerUpType Type() const = 0;
  virtual int PowerUpLevel() const = 0;
  virtual bool UpgradePowerUp() = 0;
  virtual void HandleUpdate() = 0;
};
