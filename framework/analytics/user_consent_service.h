// The player's answers to the two consent questions (GDPR and age-restricted), kept with the
// save under "UserConsent" and announced on every change. Analytics may send only while the
// GDPR answer is Accepted.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/core/core.h"
#include "platform/core/core.h"

namespace Korvel::UserConsent {

enum class ConsentTypes : int { GDPR = 0, AgeRestricted = 1 };
enum class ConsentStatus : int { Undefined = -1, Denied = 0, Accepted = 1 };

const char* ConsentTypeName(ConsentTypes type);       // "GDPR", "AgeRestricted"
const char* ConsentStatusName(ConsentStatus status);  // "Undefined", "Denied", "Accepted"

// The stored record: one JSON object {"GdprAccepted":-1,"AgeRestrictedAccepted":-1}.
struct UserConsentData {
  ConsentStatus GdprAccepted = ConsentStatus::Undefined;
  ConsentStatus AgeRestrictedAccepted = ConsentStatus::Undefined;

  std::string ToJson() const;
  // The same text into out (its content replaced; its memory kept).
  void WriteJson(std::string& out) const;
  // None for text that is not such an object; a status outside -1..1 reads as Undefined.
  static std::optional<UserConsentData> FromJson(const std::string& json);
  bool operator==(const UserConsentData&) const = default;
};

// The texts shown with each question; the core asset replaces the placeholders.
struct UserConsentSettings {
  std::string GdprText = "GdprText";
  std::string AgeRestrictedText = "AgeRestrictedText";
};

class UserConsentService : public ITarpService, public ISaveDataHandler {
public:
  static constexpr const char* LOG_CATEGORY = "UserConsent";
  static constexpr const char* SAVE_KEY = "UserConsent";
  static constexpr int SAVE_VERSION = 1;

  // Null settings are logged; the texts then read as empty.
  explicit UserConsentService(const UserConsentSettings* settings);
  ~UserConsentService() override;

  void Initialize() override;
  void Disable() override { isInitialized_ = false; }
  bool IsInitialized() const override { return isInitialized_; }

  ConsentStatus GdprAccepted() const { return userConsentData.GdprAccepted; }
  ConsentStatus AgeRestrictedAccepted() const { return userConsentData.AgeRestrictedAccepted; }
  // Each throws std::out_of_range naming "consentType" for a type other than the two.
  ConsentStatus GetConsentStatus(ConsentTypes consentType) const;
  // Stores Accepted or Denied. A real change is announced and written to the save at once, so
  // an answer survives the process being killed right after it.
  void SetConsentStatus(ConsentTypes consentType, bool accepted);
  std::string GetConsentText(ConsentTypes consentType) const;
  // The questions still Undefined, GDPR first.
  const std::vector<ConsentTypes>& GetNecessaryConsent() const { return unsetConsents; }

  // Save-data handler: always dirty, so the record goes out with every save.
  std::string SaveDataKey() const override { return SAVE_KEY; }
  int SaveDataVersion() const override { return SAVE_VERSION; }
  bool IsDirtySaveData() const override { return true; }
  void SetIsDirtySaveData(bool) override {}
  void CreateNewSaveData() override;
  std::optional<std::string> GetSaveData() override { return userConsentData.ToJson(); }
  bool WriteSaveData(std::string& out) override {
    userConsentData.WriteJson(out);
    return true;
  }
  void LoadSaveDataWrapper(const SaveDataWrapper* loaded) override;
  void ReloadSaveDataWrapper(const SaveDataWrapper* loaded) override;

  platform::Event<ConsentTypes> ConsentChanged;
  // Expires when this service is destroyed: a listener's owner that may outlive the service
  // checks it before taking its listeners off ConsentChanged.
  std::weak_ptr<const void> Lifetime() const { return lifetime_; }

private:
  void RecomputeUnsetConsents();
  ConsentStatus& Slot(ConsentTypes consentType);

  UserConsentData userConsentData;
  std::vector<ConsentTypes> unsetConsents;
  std::optional<UserConsentSettings> settings;
  bool isInitialized_ = false;
  std::shared_ptr<const int> lifetime_ = std::make_shared<const int>(0);
};

// Makes the consent service from the settings set in the core asset.
class UserConsentServiceCreator : public ServiceCreator {
public:
  std::optional<UserConsentSettings> settings;
  ITarpService* CreateService() override;

private:
  std::unique_ptr<UserConsentService> service_;
};

}  // namespace Korvel::UserConsent
