// The menu's scroll view: the standard scroll view with a drag factor, a way to forget where the
// pointer started (so a move made by code is not undone by the next drag step) and a settable
// flexible width for layout.
#pragma once

#include "platform/ui/ui.h"

class KVScrollRect : public platform::ScrollRect {
public:
  float scrollFactor = 1.0f;    // content travel per unit of pointer travel while dragging [> 0]
  float flexibleWidth = -1.0f;  // layout units; -1: not flexible

  void ClearPointerStart() { m_PointerStartLocalCursor = platform::Vector2(0.0f); }

protected:
  float DragFactor() const override { return scrollFactor; }
};
