// The set of services the core made, in order of insertion, with the updatable ones kept
// apart so the frame update visits only those. Owned by the core.
#pragma once

#include <memory>
#include <span>
#include <stdexcept>
#include <vector>

#include "framework/core/dev_log.h"
#include "framework/core/exceptions.h"
#include "framework/core/service.h"

namespace Korvel {

class ServiceLocator {
public:
  static constexpr const char* CATEGORY = "Core";

  ServiceLocator() = default;
  // Asks each creator, in order, for its service.
  explicit ServiceLocator(std::span<const std::unique_ptr<ServiceCreator>> creators);
  ServiceLocator(const ServiceLocator&) = delete;
  ServiceLocator& operator=(const ServiceLocator&) = delete;

  // Initializes every service in order. A failing one stops the walk with a
  // ServiceInitializationException naming its class, the failure nested inside.
  void Initialize();

  // The one service of type T (class, base class or interface); none, logged, when there is
  // none; std::logic_error when there are several.
  template <typename T>
  T* GetService() const {
    T* found = nullptr;
    int count = 0;
    for (ITarpService* service : services_) {
      if (T* typed = dynamic_cast<T*>(service)) {
        found = typed;
        ++count;
      }
    }
    if (count == 1) return found;
    if (count == 0) {
      DevLog::LogError(CATEGORY, "Service of type {0} could not be found!", SimpleTypeName<T>());
      return nullptr;
    }
    throw std::logic_error("Sequence contains more than one service of type " + SimpleTypeName<T>());
  }

  // A service already in the set is not added again. The first form leaves ownership with
  // the caller; the second hands it to the locator.
  void AddService(ITarpService& service);
  void AddService(std::unique_ptr<ITarpService> service);

  void RestartServices();
  void DisableServices();
  void UpdateServices();

  const std::vector<ITarpService*>& services() const { return services_; }
  const std::vector<IUpdatable*>& updatableServices() const { return updatableServices_; }

private:
  std::vector<ITarpService*> services_;
  std::vector<IUpdatable*> updatableServices_;
  std::vector<std::unique_ptr<ITarpService>> owned_;
};

}  // namespace Korvel
