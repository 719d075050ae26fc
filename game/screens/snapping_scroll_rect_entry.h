// What the snapping scroll list needs of an entry: its transform (whose sibling index under the
// content is the entry's index), its layout rectangle and whether it takes part in the search for
// the nearest entry.
#pragma once

#include "platform/ui/ui.h"

class ISnappingScrollRectEntry {
public:
  virtual ~ISnappingScrollRectEntry() = default;
  virtual platform::Transform* EntryTransform() const = 0;
  virtual platform::RectTransform* EntryRectTransform() const = 0;
  virtual bool IsActive() const = 0;
};
