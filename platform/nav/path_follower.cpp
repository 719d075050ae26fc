/*
 * Moves an object along a path of corners at a set speed. Each Update settles where the object
 * stands, searches again when a goal change, a new mesh version or the re-path interval calls for
 * it, then spends the frame's travel along the corners. Search fills the corners, the distances
 * left from each of them and the height offset, and Move advances through them. The simulated
 * position leads and the body follows, so positions this code wrote are told apart from moves made
 * by others.
 */
#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/nav/nav.h"
#include "platform/nav/nav_body.h"

namespace platform {
namespace {

// Being squared, this is 0.001 units of real distance.
constexpr float kSamePoint = 1e-6f;  // squared distance under which two positions are one

float DistanceSq(Vector3 a, Vector3 b) {
  const Vector3 d = a - b;
  return glm::dot(d, d);
}

float HorizontalDistance(Vector3 a, Vector3 b) { return std::hypot(a.x - b.x, a.z - b.z); }

}  // namespace

// The finder set on this object wins over the active one. Either may be missing, so callers check
// for null.
PathFinder* PathFollower::Finder() const {
  if (PathFinder* finder = pathFinder.Get()) return finder;
  return PathFinder::Active();
}

void PathFollower::SetDestination(Vector3 value) {
  // A new goal is searched at the next frame rather than after the re-path interval, so an
  // object told to stop or to go elsewhere does not run on towards the old goal.
  const float tolerance = std::max(endReachedDistance, 0.1f);
  // The comparison is with the goal last searched for, not the last one set, so small moves add
  // up. With a tolerance of 0.1, three steps of 0.04 in one direction reach 0.12 and trigger a
  // search.
  if (!hasDestination_ || DistanceSq(value, searchedFor_) > tolerance * tolerance) searchNow_ = true;
  destination_ = value;
  hasDestination_ = true;
}

void PathFollower::ClearDestination() {
  hasDestination_ = false;
  ClearPath();
}

void PathFollower::SearchPath() {
  PathFinder* finder = Finder();
  if (finder == nullptr) return;
  Search(*finder, CurrentPosition());
}

// Zeroing the write history makes the next CurrentPosition adopt the body's position instead of
// checking it against old writes.
void PathFollower::Teleport(Vector3 position) {
  nav_detail::Teleport(*this, position);
  simulated_ = position;
  writtenCount_ = 0;
  ClearPath();
  searchNow_ = true;
}

bool PathFollower::reachedDestination() const {
  if (!reachedEndOfPath_ || path_.corners.empty()) return false;
  const Vector3 end = path_.corners.back();
  const PathFinder* finder = Finder();
  const float height = finder != nullptr ? finder->settings.agentHeight : 2.0f;
  // The path may end on another floor right above or below the goal, which the horizontal test
  // alone would accept.
  if (std::abs(end.y + heightOffset_ - destination_.y) > height) return false;
  // The gap between path end and goal counts too. With 0.3 left to walk, an end 0.4 short of the
  // goal and a reach of 0.5, the sum of 0.7 is not an arrival.
  return remainingDistance() + HorizontalDistance(end, destination_) <= endReachedDistance + 1e-3f;
}

float PathFollower::remainingDistance() const {
  // Infinity keeps having no path from looking like having arrived.
  if (path_.corners.empty()) return std::numeric_limits<float>::infinity();
  return RemainingFrom(simulated_);
}

float PathFollower::RemainingFrom(Vector3 position) const {
  if (nextCorner_ >= path_.corners.size()) return 0.0f;
  // Corners lie on the mesh, so they are lifted to the object's own height before measuring.
  const Vector3 corner = path_.corners[nextCorner_] + Vector3{0.0f, heightOffset_, 0.0f};
  return std::sqrt(DistanceSq(position, corner)) + suffix_[nextCorner_];
}

void PathFollower::OnEnable() {
  // Adopt wherever the object stands now and look for a path at the next frame.
  writtenCount_ = 0;
  searchNow_ = true;
  // Room for the corners of a path across town, so re-paths while walking allocate nothing.
  constexpr std::size_t kUsualCorners = 48;
  if (path_.corners.capacity() < kUsualCorners) path_.corners.reserve(kUsualCorners);
  if (suffix_.capacity() < kUsualCorners) suffix_.reserve(kUsualCorners);
}

void PathFollower::OnDisable() {
  velocity_ = Vector3{0.0f};
  nav_detail::Halt(*this);
}

bool PathFollower::IsOwnWrite(Vector3 position) const {
  for (int i = 0; i < writtenCount_; ++i) {
    if (DistanceSq(position, written_[i]) < kSamePoint) return true;
  }
  return false;
}

Vector3 PathFollower::CurrentPosition() {
  const Vector3 now = nav_detail::BodyPosition(*this);
  if (writtenCount_ == 0) {
    simulated_ = now;
    return now;
  }
  // The body may still show an earlier write, so the answer is the simulated position. Returning
  // the body's would pull the walk back.
  if (IsOwnWrite(now)) return simulated_;
  // Someone else moved the object (a teleport, a restart): start over from there.
  writtenCount_ = 0;
  simulated_ = now;
  ClearPath();
  searchNow_ = true;
  return now;
}

void PathFollower::ClearPath() {
  path_.corners.clear();
  path_.status = NavPathStatus::Failed;
  suffix_.clear();
  nextCorner_ = 0;
  reachedEndOfPath_ = false;
}

void PathFollower::Search(PathFinder& finder, Vector3 position) {
  lastRepath_ = Time::CurrentTime();
  searchNow_ = false;
  // Remembering the version makes a mesh change cause one new search, not one every frame.
  meshVersion_ = finder.version();
  if (const TargetFollower* follower = GetComponent<TargetFollower>();
      follower != nullptr && follower->isActiveAndEnabled()) {
    if (const Transform* target = follower->target.Get()) {
      destination_ = target->position();
      hasDestination_ = true;
    }
  }
  if (!hasDestination_) {
    ClearPath();
    return;
  }
  searchedFor_ = destination_;
  finder.FindPath(position, destination_, path_);
  suffix_.assign(path_.corners.size(), 0.0f);
  // Sums segment lengths from the end backwards. Segments of 3 and 4 give 7, 4, 0, so
  // RemainingFrom needs just one distance and one lookup. Paths of zero or one corner skip the
  // loop.
  for (std::size_t i = path_.corners.size(); i-- > 1;) {
    suffix_[i - 1] = suffix_[i] + std::sqrt(DistanceSq(path_.corners[i - 1], path_.corners[i]));
  }
  // Keep the object's own height above the mesh (its pivot need not be at its feet).
  heightOffset_ = path_.corners.empty() ? 0.0f : position.y - path_.corners.front().y;
  // The walk heads for the second corner, as the first is where the path starts. A lone corner is
  // itself the target.
  nextCorner_ = path_.corners.size() > 1 ? 1 : 0;
  UpdateReached(position);
}

void PathFollower::UpdateReached(Vector3 position) {
  reachedEndOfPath_ = !path_.corners.empty() && RemainingFrom(position) <= endReachedDistance + 1e-4f;
}

void PathFollower::Update() {
  PathFinder* finder = Finder();
  if (finder == nullptr) return;
  const Vector3 position = CurrentPosition();
  // canSearch holds back only the timed search. A new goal or a changed mesh is searched
  // regardless.
  const bool due =
      searchNow_ || finder->version() != meshVersion_ || (canSearch && Time::CurrentTime() - lastRepath_ >= repathRate);
  if (due) Search(*finder, position);
  if (canMove) {
    Move(Time::DeltaTime());
  } else {
    velocity_ = Vector3{0.0f};
  }
}

void PathFollower::Move(float dt) {
  velocity_ = Vector3{0.0f};
  if (path_.corners.empty() || dt <= 0.0f) return;
  const Vector3 start = simulated_;
  Vector3 p = start;
  const Vector3 lift{0.0f, heightOffset_, 0.0f};
  float budget = std::max(0.0f, maxSpeed) * dt;
  // Travel left over at a corner carries on into the next segment: with a budget of 0.5 and a
  // corner 0.2 away, 0.3 goes to the following one.
  while (budget > 0.0f && nextCorner_ < path_.corners.size()) {
    const float left = RemainingFrom(p);
    if (left <= endReachedDistance) break;
    const Vector3 corner = path_.corners[nextCorner_] + lift;
    const float segment = std::sqrt(DistanceSq(p, corner));
    // Capped so the object stops endReachedDistance short of the end. The step is above zero here,
    // so a zero-length segment takes the first branch and never becomes a divisor.
    const float step = std::min(budget, left - endReachedDistance);
    if (segment <= step) {
      p = corner;
      budget -= segment;
      ++nextCorner_;
    } else {
      p += (corner - p) * (step / segment);
      budget = 0.0f;
    }
  }
  UpdateReached(p);
  // Both sides are squared, so only moves under a millionth of a unit are dropped.
  if (DistanceSq(p, start) < kSamePoint * kSamePoint) return;

  velocity_ = (p - start) / dt;
  Quaternion rotation = transform().rotation();
  const Vector3 heading{p.x - start.x, 0.0f, p.z - start.z};
  // A purely vertical move has no heading to turn to.
  const bool turn = enableRotation && glm::dot(heading, heading) > 1e-10f;
  if (turn) rotation = Quat::RotateTowards(rotation, Quat::LookRotation(heading), rotationSpeed * dt);
  if (writtenCount_ == 0) {
    written_[0] = start;  // a body still shows where it stood until it steps
    writtenCount_ = 1;
    writtenNext_ = 1;
  }
  written_[writtenNext_] = p;
  // The oldest write is overwritten once the ring is full. Slots below writtenCount_ are the
  // filled ones, which is what IsOwnWrite scans.
  writtenNext_ = (writtenNext_ + 1) % kWriteHistory;
  writtenCount_ = std::min(writtenCount_ + 1, kWriteHistory);
  simulated_ = p;
  nav_detail::MoveBody(*this, p, rotation, turn);
}

}  // namespace platform
