// A scroll list that always comes to rest with one entry centred: after a drag it glides to the
// entry nearest the view's centre, and code can select an entry with or without animation.
#pragma once

#include <vector>

#include "game/screens/scroll_control.h"
#include "game/screens/snapping_scroll_rect_entry.h"
#include "template/game_controller.h"

class UI_SnappingScrollRect : public GameBehaviour,
                              public platform::IBeginDragHandler,
                              public platform::IDragHandler,
                              public platform::IEndDragHandler,
                              public platform::IPointerClickHandler {
public:
  platform::Ref<ScrollControl> scrollControl;
  platform::Ref<platform::RectTransform> content;
  platform::Ref<platform::RectTransform> rectTransform;  // the visible area; this object's when unset
  platform::Ref<KVScrollRect> scrollRect;                // this object's when unset
  platform::VoidEvent onCurrentTargetChanged;
  platform::VoidEvent onDragUpdated;
  platform::VoidEvent onScrollRectPressed;
  int CurrentTargetIndex = -1;

  bool Horizontal() const { return scrollRect && scrollRect->horizontal; }
  bool Vertical() const { return scrollRect && scrollRect->vertical; }
  // None once the entry's component is gone.
  ISnappingScrollRectEntry* CurrentTarget() const { return currentTarget.Get(); }
  ISnappingScrollRectEntry* PreviousTarget() const { return previousTarget.Get(); }
  bool IsEnabled() const { return isEnabled; }
  platform::Vector2 ViewCenter() const { return viewCenter; }

  void OnInitialize() override;
  void OnDestroy() override;
  // Entries are components; one destroyed later simply drops out of the search.
  void SetChildren(const std::vector<ISnappingScrollRectEntry*>* entries,
                   ISnappingScrollRectEntry* startTarget = nullptr);
  void SetTarget(ISnappingScrollRectEntry* entry, bool animate = true);
  void EnableScrolling(bool enable = true);
  void DisableScrolling() { EnableScrolling(false); }
  void EnableTutorialScroll(bool enable = true);

  void OnBeginDrag(platform::PointerEventData& data) override;
  void OnDrag(platform::PointerEventData& data) override;
  void OnEndDrag(platform::PointerEventData& data) override;
  void OnPointerClick(platform::PointerEventData& data) override;

private:
  // An entry held across frames: the interface is used only while its component lives.
  struct Held {
    platform::Ref<platform::Component> owner;
    ISnappingScrollRectEntry* entry = nullptr;
    ISnappingScrollRectEntry* Get() const { return owner ? entry : nullptr; }
    static Held Of(ISnappingScrollRectEntry* e);
  };

  void SetCurrentTarget(ISnappingScrollRectEntry* entry);
  void ChangeTarget(ISnappingScrollRectEntry* entry);
  void FindNearest();
  void OnValueChanged(platform::Vector2 movement);

  platform::Vector2 viewCenter{0.0f};
  bool isTutorialBlockingScroll = false;
  std::vector<Held> children;
  Held previousTarget;
  Held currentTarget;
  bool isEnabled = true;
  platform::Ref<KVScrollRect> listenedView_;
  platform::Ref<ScrollControl> listenedControl_;
};
