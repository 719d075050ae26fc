// What the bot needs of the dinosaur menu to play it as a finger would: where its arrows and its
// start button are, what is selected and whether a run may start with an entry. The menu of the
// screens room implements it; the run room holds it through the interface controller.
#pragma once

#include "platform/core/core.h"

class IDinoMenu {
public:
  virtual ~IDinoMenu() = default;
  // A menu animation runs; presses are ignored meanwhile.
  virtual bool IsBusy() const = 0;
  virtual int CurrentSelection() const = 0;
  virtual bool CanStart(int index) const = 0;
  // The arrow toward the previous (direction < 0) or the next entry; none when hidden.
  virtual platform::Component* ArrowButton(int direction) const = 0;
  virtual platform::Component* PlayButton() const = 0;
};
