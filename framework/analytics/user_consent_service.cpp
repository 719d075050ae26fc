/*
 * Holds the player's two consent answers in userConsentData and, derived from them, the list of
 * questions still to ask in unsetConsents. The record arrives from the save through
 * LoadSaveDataWrapper and changes through SetConsentStatus, which also has it saved and then tells
 * the ConsentChanged listeners. Code that changes userConsentData must call RecomputeUnsetConsents
 * afterwards, or the list goes stale. Loading raises no event, so a listener has to read the
 * status itself after a load.
 */
#include "framework/analytics/user_consent_service.h"

#include <charconv>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "framework/core/core.h"

namespace Korvel::UserConsent {

const char* ConsentTypeName(ConsentTypes type) {
  switch (type) {
    case ConsentTypes::GDPR:
      return "GDPR";
    case ConsentTypes::AgeRestricted:
      return "AgeRestricted";
  }
  return "?";
}

const char* ConsentStatusName(ConsentStatus status) {
  switch (status) {
    case ConsentStatus::Undefined:
      return "Undefined";
    case ConsentStatus::Denied:
      return "Denied";
    case ConsentStatus::Accepted:
      return "Accepted";
  }
  return "?";
}

namespace {

// A number other than 0 and 1 is no answer: 7 reads as Undefined, so it cannot pass for consent
// and the question counts as open again.
ConsentStatus StatusFromInt(long long value) {
  if (value == 0) return ConsentStatus::Denied;
  if (value == 1) return ConsentStatus::Accepted;
  return ConsentStatus::Undefined;
}

// A cast can put any int into the enum, and the two-way choices in the callers would take such a
// value for AgeRestricted.
void CheckType(ConsentTypes consentType) {
  if (consentType != ConsentTypes::GDPR && consentType != ConsentTypes::AgeRestricted) {
    throw std::out_of_range("consentType");
  }
}

}  // namespace

std::string UserConsentData::ToJson() const {
  std::string text;
  WriteJson(text);
  return text;
}

void UserConsentData::WriteJson(std::string& out) const {
  char digits[16];
  out.assign("{\"GdprAccepted\":");
  out.append(digits, std::to_chars(digits, digits + sizeof digits, static_cast<int>(GdprAccepted)).ptr);
  out += ",\"AgeRestrictedAccepted\":";
  out.append(digits, std::to_chars(digits, digits + sizeof digits, static_cast<int>(AgeRestrictedAccepted)).ptr);
  out += '}';
}

std::optional<UserConsentData> UserConsentData::FromJson(const std::string& text) {
  const nlohmann::json json = nlohmann::json::parse(text, nullptr, false);
  if (json.is_discarded() || !json.is_object()) return std::nullopt;
  UserConsentData data;
  // A bad member does not refuse the record, it only stays Undefined:
  // {"GdprAccepted":1,"AgeRestrictedAccepted":"x"} gives Accepted and Undefined.
  auto read = [&json](const char* name, ConsentStatus& out) {
    auto it = json.find(name);
    if (it != json.end() && it->is_number_integer()) out = StatusFromInt(it->get<long long>());
  };
  read("GdprAccepted", data.GdprAccepted);
  read("AgeRestrictedAccepted", data.AgeRestrictedAccepted);
  return data;
}

UserConsentService::UserConsentService(const UserConsentSettings* consentSettings) {
  if (consentSettings == nullptr) {
    DevLog::LogError(LOG_CATEGORY, "Settings are null!");
  } else {
    // Copied, so the caller's settings need not outlive this call.
    settings = *consentSettings;
  }
  RecomputeUnsetConsents();
}

UserConsentService::~UserConsentService() = default;

void UserConsentService::Initialize() {
  // Reset before the registration, so nothing that registering might bring in is wiped. Without a
  // Core the service still counts as initialised, but it is not registered with a save.
  userConsentData = UserConsentData{};
  if (Core* core = Core::Instance()) {
    core->save.RegisterSaveGameHandler(*this);
  } else {
    DevLog::LogError(Core::CATEGORY, "Core instance could not be found!");
  }
  RecomputeUnsetConsents();
  isInitialized_ = true;
}

ConsentStatus& UserConsentService::Slot(ConsentTypes consentType) {
  CheckType(consentType);
  return consentType == ConsentTypes::GDPR ? userConsentData.GdprAccepted : userConsentData.AgeRestrictedAccepted;
}

ConsentStatus UserConsentService::GetConsentStatus(ConsentTypes consentType) const {
  CheckType(consentType);
  return consentType == ConsentTypes::GDPR ? userConsentData.GdprAccepted : userConsentData.AgeRestrictedAccepted;
}

void UserConsentService::SetConsentStatus(ConsentTypes consentType, bool accepted) {
  ConsentStatus& slot = Slot(consentType);
  const ConsentStatus next = accepted ? ConsentStatus::Accepted : ConsentStatus::Denied;
  // Compared before the slot is overwritten. Undefined to Denied is a change; a repeated answer is
  // neither saved nor announced.
  const bool changed = slot != next;
  slot = next;
  RecomputeUnsetConsents();
  if (!changed) return;
  // Waiting for the next periodic save could lose the answer to a kill in between; the
  // prompt would then ask again and, worse, events could follow a withdrawn consent.
  if (Core* core = Core::Instance(); core != nullptr && core->save.EnableSaveGame()) core->save.SaveGame();
  // Comes last, so a listener already sees the new status and the new list.
  ConsentChanged.Invoke(consentType);
}

std::string UserConsentService::GetConsentText(ConsentTypes consentType) const {
  CheckType(consentType);
  if (!settings) {
    DevLog::LogError(LOG_CATEGORY, "Settings are null!");
    return {};
  }
  return consentType == ConsentTypes::GDPR ? settings->GdprText : settings->AgeRestrictedText;
}

void UserConsentService::RecomputeUnsetConsents() {
  unsetConsents.clear();
  if (userConsentData.GdprAccepted == ConsentStatus::Undefined) unsetConsents.push_back(ConsentTypes::GDPR);
  if (userConsentData.AgeRestrictedAccepted == ConsentStatus::Undefined)
    unsetConsents.push_back(ConsentTypes::AgeRestricted);
}

void UserConsentService::CreateNewSaveData() {
  userConsentData = UserConsentData{};
  RecomputeUnsetConsents();
}

// With no record or an unreadable one, both answers fall back to Undefined; an answer held in
// memory until then is not kept.
void UserConsentService::LoadSaveDataWrapper(const SaveDataWrapper* loaded) {
  if (loaded == nullptr || !loaded->data) {
    CreateNewSaveData();
    return;
  }
  if (auto data = UserConsentData::FromJson(*loaded->data)) {
    userConsentData = *data;
  } else {
    DevLog::LogError(LOG_CATEGORY, "Unable to deserialize save data!");
    userConsentData = UserConsentData{};
  }
  RecomputeUnsetConsents();
}

void UserConsentService::ReloadSaveDataWrapper(const SaveDataWrapper* loaded) { LoadSaveDataWrapper(loaded); }

ITarpService* UserConsentServiceCreator::CreateService() {
  // The creator owns the service and gives out a bare pointer: a second call destroys the earlier
  // service, and pointers to it dangle from then on.
  service_ = std::make_unique<UserConsentService>(settings ? &*settings : nullptr);
  return service_.get();
}

}  // namespace Korvel::UserConsent
