// Where the second analytics client would hear of ad impressions, one hook per ad network it
// knows. No ad network is part of the game, so no impression ever arrives: each hook keeps no
// listener and calls none. The client's start-up still subscribes to every one of them, so an
// ad network added later has a place to report to.
#pragma once

#include <functional>
#include <string>

// Called with an impression's data as the ad network reports it (a JSON text).
using ImpressionCallback = std::function<void(const std::string& impression)>;

struct GAAequusIntegration {
  static void ListenForImpressions(const ImpressionCallback& /*callback*/) {}
};
struct GAFyberIntegration {
  static void ListenForImpressions(const ImpressionCallback& /*callback*/) {}
};
struct GAIronSourceIntegration {
  static void ListenForImpressions(const ImpressionCallback& /*callback*/) {}
};
struct GAMaxIntegration {
  static void ListenForImpressions(const ImpressionCallback& /*callback*/) {}
};
struct GAMopubIntegration {
  static void ListenForImpressions(const ImpressionCallback& /*callback*/) {}
};
struct GATopOnIntegration {
  static void ListenForImpressions(const ImpressionCallback& /*callback*/) {}
};
