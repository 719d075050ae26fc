// Position, rotation and scale of a game object, and its place in the hierarchy.
// World values are derived from the parent chain and cached until something changes.
#pragma once

#include <string_view>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/math.h"

namespace platform {

class Transform final : public Component {
public:
  Transform();
  ~Transform() override;

  Transform* parent() const { return parent_; }
  // Re-parents; with worldPositionStays the world pose is kept, otherwise the local one.
  void SetParent(Transform* parent, bool worldPositionStays = true);
  Transform& root();
  int childCount() const { return static_cast<int>(children_.size()); }
  Transform& GetChild(int index) const;  // throws std::out_of_range
  const std::vector<Transform*>& children() const { return children_; }
  int GetSiblingIndex() const;
  void SetSiblingIndex(int index);
  void SetAsFirstSibling() { SetSiblingIndex(0); }
  void SetAsLastSibling();
  Transform* Find(std::string_view childName) const;  // direct children; "a/b" walks down
  bool IsChildOf(const Transform& ancestor) const;
  void DetachChildren();
  int hierarchyCapacity() const { return static_cast<int>(children_.capacity()); }
  void SetHierarchyCapacity(int capacity);

  Vector3 localPosition() const { return localPosition_; }
  void SetLocalPosition(Vector3 value);
  Quaternion localRotation() const { return localRotation_; }
  void SetLocalRotation(Quaternion value);
  Vector3 localScale() const { return localScale_; }
  void SetLocalScale(Vector3 value);
  Vector3 localEulerAngles() const;
  void SetLocalEulerAngles(Vector3 degrees);

  Vector3 position() const;
  void SetPosition(Vector3 value);
  Quaternion rotation() const;
  void SetRotation(Quaternion value);
  Vector3 eulerAngles() const;
  void SetEulerAngles(Vector3 degrees);
  Vector3 lossyScale() const;
  void SetPositionAndRotation(Vector3 position, Quaternion rotation);

  Vector3 forward() const;
  Vector3 right() const;
  Vector3 up() const;
  void SetForward(Vector3 direction);

  void LookAt(Vector3 worldPosition, Vector3 worldUp = Vectors::Up);
  void LookAt(const Transform& target, Vector3 worldUp = Vectors::Up);
  // Rotates by Euler degrees, about the local axes (selfSpace) or the world axes.
  void Rotate(Vector3 eulerDegrees, bool selfSpace = true);
  void Rotate(Vector3 axis, float angleDegrees, bool selfSpace = true);
  void RotateAround(Vector3 point, Vector3 axis, float angleDegrees);
  void Translate(Vector3 translation, bool selfSpace = true);

  Vector3 TransformPoint(Vector3 localPoint) const;
  Vector3 InverseTransformPoint(Vector3 worldPoint) const;
  Vector3 TransformDirection(Vector3 localDirection) const;  // rotation only
  Vector3 InverseTransformDirection(Vector3 worldDirection) const;
  Vector3 TransformVector(Vector3 localVector) const;  // rotation and scale
  Vector3 InverseTransformVector(Vector3 worldVector) const;

  const Matrix4x4& localToWorldMatrix() const;
  Matrix4x4 worldToLocalMatrix() const;

  // Bumped on every change of this transform or an ancestor; lets renderers and physics
  // skip objects that did not move.
  std::uint32_t version() const { return version_; }
  bool hasChanged = false;

  // The change feed: a transform with watchers goes on the feed once when it or an ancestor
  // changes, or its object's layer changes, and stays there until the feed is taken. A system
  // that keeps copies of many world poses (the physics world) visits what changed instead of
  // comparing every version it holds. The feed keeps room for every transform that is watched
  // or still on it, so filling it never allocates: the room grows when watchers are added.
  void AddWatcher();
  void RemoveWatcher();
  // Moves the feed into `into` (emptied first; its room is reused) and starts a new one, with
  // at least the room `into` has.
  static void TakeChangeFeed(std::vector<Transform*>& into);

private:
  friend class GameObject;
  friend class Engine;
  void MarkDirty();
  void Enqueue() {
    if (watchers_ != 0 && feedIndex_ < 0) EnqueueWatched();
  }
  void EnqueueWatched();
  void RemoveChild(Transform* child);
  void OnHierarchyChanged();

  Transform* parent_ = nullptr;
  std::vector<Transform*> children_;
  Vector3 localPosition_{0.0f};
  Quaternion localRotation_{1.0f, 0.0f, 0.0f, 0.0f};
  Vector3 localScale_{1.0f};
  mutable Matrix4x4 localToWorld_{1.0f};
  mutable Quaternion worldRotation_{1.0f, 0.0f, 0.0f, 0.0f};
  mutable bool dirty_ = true;
  std::uint32_t version_ = 0;
  std::uint32_t watchers_ = 0;
  std::int32_t feedIndex_ = -1;  // place on the change feed, -1 when not on it
};

}  // namespace platform
