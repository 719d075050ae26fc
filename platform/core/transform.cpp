/*
 * Derives world poses from local ones on demand and keeps parent and child links in step. A change
 * marks the transform and its subtree dirty and raises their versions; a matrix is rebuilt when it
 * is next read, parents first. Watched transforms also go on a process-wide change feed, which a
 * taker swaps out whole. None of this takes a lock.
 */
#include "platform/core/transform.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "platform/core/game_object.h"

namespace platform {

Transform::Transform() { SetName("Transform"); }

namespace {
// A transform on the feed stores its own place in feedIndex_, so feed[t->feedIndex_] == t must
// hold after each edit.
std::vector<Transform*>& ChangeFeed() {
  static std::vector<Transform*> feed;
  return feed;
}
// Transforms that are watched or still on the feed: the most the feed can hold at once.
std::size_t& FeedCandidates() {
  static std::size_t count = 0;
  return count;
}
void MakeFeedRoom() {
  std::vector<Transform*>& feed = ChangeFeed();
  const std::size_t needed = FeedCandidates();
  // At least doubles the room, so adding watchers one by one rarely reallocates: 9 candidates with
  // room for 8 grow it to 16.
  if (feed.capacity() < needed) feed.reserve(std::max(needed, feed.capacity() * 2));
}
}  // namespace

Transform::~Transform() {
  // Watched and queued count as one candidate, not two, hence the single decrement.
  if (watchers_ != 0 || feedIndex_ >= 0) --FeedCandidates();
  if (feedIndex_ < 0) return;
  std::vector<Transform*>& feed = ChangeFeed();
  // The last entry fills the hole and learns its new place. When this transform is itself the
  // last, the writes are harmless and pop_back drops it.
  Transform* last = feed.back();
  feed[static_cast<std::size_t>(feedIndex_)] = last;
  last->feedIndex_ = feedIndex_;
  feed.pop_back();
}

void Transform::AddWatcher() {
  // A transform still on the feed was never uncounted by RemoveWatcher, so counting it here would
  // count it twice.
  if (watchers_++ != 0 || feedIndex_ >= 0) return;
  ++FeedCandidates();
  MakeFeedRoom();
}

void Transform::RemoveWatcher() {
  if (watchers_ == 0) return;
  // One still on the feed stays counted until the feed is taken.
  if (--watchers_ == 0 && feedIndex_ < 0) --FeedCandidates();
}

void Transform::EnqueueWatched() {
  std::vector<Transform*>& feed = ChangeFeed();
  feedIndex_ = static_cast<std::int32_t>(feed.size());
  feed.push_back(this);
}

// The taken list is no longer tracked: a transform destroyed afterwards does not remove itself
// from it, so its pointers must be used before then.
void Transform::TakeChangeFeed(std::vector<Transform*>& into) {
  into.clear();
  into.swap(ChangeFeed());
  for (Transform* t : into) {
    // Clearing the place lets the next change queue the transform again. One that lost its last
    // watcher while queued gives up its count here.
    t->feedIndex_ = -1;
    if (t->watchers_ == 0) --FeedCandidates();
  }
  // The new feed is the taker's old list: it gets the room the old feed had.
  std::vector<Transform*>& feed = ChangeFeed();
  if (feed.capacity() < into.capacity()) feed.reserve(into.capacity());
  MakeFeedRoom();
}

// Descends even into children that are already dirty, because their versions must rise with each
// change. The cost is the size of the subtree.
void Transform::MarkDirty() {
  ++version_;
  hasChanged = true;
  dirty_ = true;
  Enqueue();
  for (Transform* child : children_) child->MarkDirty();
}

const Matrix4x4& Transform::localToWorldMatrix() const {
  if (dirty_) {
    // Scale applies first, then rotation, then translation: local x = 1 with scale 2 and position
    // 5 lands at 7 in the parent.
    Matrix4x4 local = glm::translate(Matrix4x4(1.0f), localPosition_) * glm::mat4_cast(localRotation_) *
                      glm::scale(Matrix4x4(1.0f), localScale_);
    if (parent_ != nullptr) {
      localToWorld_ = parent_->localToWorldMatrix() * local;
      // Rotation is chained through quaternions rather than extracted from the matrix, which also
      // carries scale. It shares the dirty flag with the matrix, so both are refreshed together.
      worldRotation_ = glm::normalize(parent_->rotation() * localRotation_);
    } else {
      localToWorld_ = local;
      worldRotation_ = localRotation_;
    }
    dirty_ = false;
  }
  return localToWorld_;
}

Matrix4x4 Transform::worldToLocalMatrix() const { return glm::inverse(localToWorldMatrix()); }

void Transform::SetParent(Transform* newParent, bool worldPositionStays) {
  if (newParent == parent_) return;
  // A cycle would make the walks up the parents and down the children endless.
  if (newParent != nullptr && (newParent == this || newParent->IsChildOf(*this))) {
    throw std::invalid_argument("SetParent: a transform cannot become a child of itself or its descendants");
  }
  // The world pose and active state are read while the old parent is still linked; later they
  // would reflect the new one.
  const Vector3 worldPosition = position();
  const Quaternion worldRotation = rotation();
  const Vector3 worldScale = lossyScale();
  const bool wasActive = gameObject().activeInHierarchy();
  if (parent_ != nullptr) parent_->RemoveChild(this);
  parent_ = newParent;
  if (parent_ != nullptr) parent_->children_.push_back(this);
  if (worldPositionStays) {
    if (parent_ != nullptr) {
      localPosition_ = parent_->InverseTransformPoint(worldPosition);
      localRotation_ = glm::normalize(glm::inverse(parent_->rotation()) * worldRotation);
      const Vector3 parentScale = parent_->lossyScale();
      // World scale 2 under a parent scale of 4 gives local 0.5. A parent axis of zero gives 0
      // instead of a division by zero.
      localScale_ = Vector3(parentScale.x != 0.0f ? worldScale.x / parentScale.x : 0.0f,
                            parentScale.y != 0.0f ? worldScale.y / parentScale.y : 0.0f,
                            parentScale.z != 0.0f ? worldScale.z / parentScale.z : 0.0f);
    } else {
      localPosition_ = worldPosition;
      localRotation_ = worldRotation;
      localScale_ = worldScale;
    }
  }
  // Marked dirty before the object is told, so that code run by OnParentChanged reads the new
  // pose.
  MarkDirty();
  gameObject().OnParentChanged(wasActive);
}

void Transform::RemoveChild(Transform* child) {
  auto it = std::find(children_.begin(), children_.end(), child);
  if (it != children_.end()) children_.erase(it);
}

Transform& Transform::root() {
  Transform* t = this;
  while (t->parent_ != nullptr) t = t->parent_;
  return *t;
}

Transform& Transform::GetChild(int index) const {
  if (index < 0 || index >= childCount()) throw std::out_of_range("Transform child out of bounds");
  return *children_[static_cast<std::size_t>(index)];
}

int Transform::GetSiblingIndex() const {
  // A root reports 0, the same as a first child.
  if (parent_ == nullptr) return 0;
  const auto& siblings = parent_->children_;
  return static_cast<int>(std::find(siblings.begin(), siblings.end(), this) - siblings.begin());
}

void Transform::SetSiblingIndex(int index) {
  if (parent_ == nullptr) return;
  auto& siblings = parent_->children_;
  siblings.erase(std::find(siblings.begin(), siblings.end(), this));
  // The index counts places with this transform already taken out: in A B C, moving A to 2 gives B
  // C A, and 5 is clamped to the same place.
  index = std::clamp(index, 0, static_cast<int>(siblings.size()));
  siblings.insert(siblings.begin() + index, this);
}

void Transform::SetAsLastSibling() {
  if (parent_ != nullptr) SetSiblingIndex(static_cast<int>(parent_->children_.size()));
}

// Backtracks among children that share a name: for "a/b", if the first "a" has no "b", the next
// "a" is searched.
Transform* Transform::Find(std::string_view path) const {
  const auto slash = path.find('/');
  const std::string_view head = path.substr(0, slash);
  for (Transform* child : children_) {
    if (child->gameObject().name() == head) {
      if (slash == std::string_view::npos) return child;
      if (Transform* found = child->Find(path.substr(slash + 1))) return found;
    }
  }
  return nullptr;
}

// The walk starts at the transform itself, so it counts as its own child; SetParent relies on the
// ancestor walk to refuse cycles.
bool Transform::IsChildOf(const Transform& ancestor) const {
  for (const Transform* t = this; t != nullptr; t = t->parent_) {
    if (t == &ancestor) return true;
  }
  return false;
}

void Transform::DetachChildren() {
  while (!children_.empty()) children_.back()->SetParent(nullptr, true);
}

void Transform::SetHierarchyCapacity(int capacity) {
  if (capacity > 0) children_.reserve(static_cast<std::size_t>(capacity));
}

// Setting the value a transform already holds changes nothing below it: no new version, no
// matrices to rebuild in its subtree (animation writes rest poses every frame).
void Transform::SetLocalPosition(Vector3 value) {
  // Raised even when the value is the same, unlike version_, which moves only on a real change.
  hasChanged = true;
  if (value == localPosition_) return;
  localPosition_ = value;
  MarkDirty();
}
void Transform::SetLocalRotation(Quaternion value) {
  hasChanged = true;
  // The stored rotation is normalized, so the new one must be as well before they are compared.
  value = glm::normalize(value);
  if (value == localRotation_) return;
  localRotation_ = value;
  MarkDirty();
}
void Transform::SetLocalScale(Vector3 value) {
  hasChanged = true;
  if (value == localScale_) return;
  localScale_ = value;
  MarkDirty();
}
Vector3 Transform::localEulerAngles() const { return Quat::EulerAngles(localRotation_); }
void Transform::SetLocalEulerAngles(Vector3 degrees) { SetLocalRotation(Quat::Euler(degrees)); }

Vector3 Transform::position() const { return Vector3(localToWorldMatrix()[3]); }

void Transform::SetPosition(Vector3 value) {
  // There is no equality test here: writing the same world position still dirties the subtree.
  localPosition_ = parent_ != nullptr ? parent_->InverseTransformPoint(value) : value;
  MarkDirty();
}

Quaternion Transform::rotation() const {
  // Called for its side effect: it refreshes worldRotation_ when dirty.
  localToWorldMatrix();
  return worldRotation_;
}

void Transform::SetRotation(Quaternion value) {
  value = glm::normalize(value);
  // Takes the parent's turn out: 90 degrees in the world under a parent turned 30 about the same
  // axis is stored as 60.
  localRotation_ = parent_ != nullptr ? glm::normalize(glm::inverse(parent_->rotation()) * value) : value;
  MarkDirty();
}

Vector3 Transform::eulerAngles() const { return Quat::EulerAngles(rotation()); }
void Transform::SetEulerAngles(Vector3 degrees) { SetRotation(Quat::Euler(degrees)); }

// Multiplies local scales axis by axis and ignores rotations between levels, so it is only
// approximate under a rotated, unevenly scaled parent.
Vector3 Transform::lossyScale() const {
  Vector3 scale = localScale_;
  for (const Transform* t = parent_; t != nullptr; t = t->parent_) scale *= t->localScale_;
  return scale;
}

void Transform::SetPositionAndRotation(Vector3 worldPosition, Quaternion worldRotation) {
  SetPosition(worldPosition);
  SetRotation(worldRotation);
}

Vector3 Transform::forward() const { return rotation() * Vectors::Forward; }
Vector3 Transform::right() const { return rotation() * Vectors::Right; }
Vector3 Transform::up() const { return rotation() * Vectors::Up; }
void Transform::SetForward(Vector3 direction) { SetRotation(Quat::LookRotation(direction)); }

void Transform::LookAt(Vector3 worldPosition, Vector3 worldUp) {
  const Vector3 direction = worldPosition - position();
  // Points closer than about 1e-6 units give no usable direction; the rotation is left as it is.
  if (Vec3::SqrMagnitude(direction) < 1e-12f) return;
  SetRotation(Quat::LookRotation(direction, worldUp));
}

void Transform::LookAt(const Transform& target, Vector3 worldUp) { LookAt(target.position(), worldUp); }

void Transform::Rotate(Vector3 eulerDegrees, bool selfSpace) {
  const Quaternion delta = Quat::Euler(eulerDegrees);
  if (selfSpace) {
    // A delta on the right turns about the local axes, one on the left about the world axes.
    SetLocalRotation(localRotation_ * delta);
  } else {
    SetRotation(delta * rotation());
  }
}

void Transform::Rotate(Vector3 axis, float angleDegrees, bool selfSpace) {
  // A local axis is first turned into world space, so both cases can multiply on the left.
  const Quaternion delta = Quat::AngleAxis(angleDegrees, selfSpace ? TransformDirection(axis) : axis);
  SetRotation(delta * rotation());
}

void Transform::RotateAround(Vector3 point, Vector3 axis, float angleDegrees) {
  const Quaternion delta = Quat::AngleAxis(angleDegrees, axis);
  // Turns the offset from the point: at (1,0,0), half a turn about Y around the origin leads to
  // (-1,0,0). Moving does not alter the rotation read next.
  SetPosition(point + delta * (position() - point));
  SetRotation(delta * rotation());
}

void Transform::Translate(Vector3 translation, bool selfSpace) {
  // The local step is rotated but not scaled, so a step of 1 covers one world unit even at scale
  // 2.
  SetPosition(position() + (selfSpace ? TransformDirection(translation) : translation));
}

Vector3 Transform::TransformPoint(Vector3 localPoint) const {
  return Vector3(localToWorldMatrix() * Vector4(localPoint, 1.0f));
}
Vector3 Transform::InverseTransformPoint(Vector3 worldPoint) const {
  return Vector3(worldToLocalMatrix() * Vector4(worldPoint, 1.0f));
}
Vector3 Transform::TransformDirection(Vector3 localDirection) const { return rotation() * localDirection; }
Vector3 Transform::InverseTransformDirection(Vector3 worldDirection) const {
  return glm::inverse(rotation()) * worldDirection;
}
Vector3 Transform::TransformVector(Vector3 localVector) const {
  // With w = 0 the translation drops out; points use w = 1 to keep it.
  return Vector3(localToWorldMatrix() * Vector4(localVector, 0.0f));
}
Vector3 Transform::InverseTransformVector(Vector3 worldVector) const {
  return Vector3(worldToLocalMatrix() * Vector4(worldVector, 0.0f));
}

}  // namespace platform
