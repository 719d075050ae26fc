#include "framework/core/service_locator.h"

#include <algorithm>
#include <exception>
#include <typeinfo>

namespace Korvel {

ServiceLocator::ServiceLocator(std::span<const std::unique_ptr<ServiceCreator>> creators) {
  for (const auto& creator : creators) {
    if (!creator) continue;
    if (ITarpService* service = creator->CreateService()) AddService(*service);
  }
}

void ServiceLocator::AddService(ITarpService& service) {
  if (std::find(services_.begin(), services_.end(), &service) != services_.end()) return;
  services_.push_back(&service);
  if (auto* updatable = dynamic_cast<IUpdatable*>(&service)) updatableServices_.push_back(updatable);
}

void ServiceLocator::AddService(std::unique_ptr<ITarpService> service) {
  if (!service) return;
  ITarpService& ref = *service;
  if (std::find(services_.begin(), services_.end(), &ref) != services_.end()) return;
  owned_.push_back(std::move(service));
  AddService(ref);
}

void ServiceLocator::Initialize() {
  // A service may add services while it starts; only the ones present now are started here.
  const std::vector<ITarpService*> snapshot = services_;
  for (ITarpService* service : snapshot) {
    try {
      service->Initialize();
    } catch (...) {
      std::throw_with_nested(
          ServiceInitializationException("Core Service failed to initialize: " + SimpleTypeName(typeid(*service))));
    }
  }
}

void ServiceLocator::RestartServices() {
  const std::vector<ITarpService*> snapshot = services_;
  for (ITarpService* service : snapshot) {
    if (auto* restartable = dynamic_cast<IRestartable*>(service)) restartable->Restart();
  }
}

void ServiceLocator::DisableServices() {
  const std::vector<ITarpService*> snapshot = services_;
  for (ITarpService* service : snapshot) service->Disable();
}

void ServiceLocator::UpdateServices() {
  // By index, not by iterator: a service may add services while it updates, and a copy
  // would allocate every frame.
  for (std::size_t i = 0; i < updatableServices_.size(); ++i) updatableServices_[i]->UpdateService();
}

}  // namespace Korvel
