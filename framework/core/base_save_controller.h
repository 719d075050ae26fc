// The key-value store interface that the game and the save manager write to. Two stores sit
// behind it: SecureStorage (one encoded blob, with backups) and PreferencesController (the
// device preferences directly). Objects are stored as the Base64 text of their XML form.
#pragma once

#include <string>
#include <string_view>

#include "framework/core/serialization_utility.h"

namespace Korvel {

class BaseSaveController {
public:
  virtual ~BaseSaveController() = default;

  virtual void Initialize() = 0;
  virtual void ClearDirtyState() {}
  // True when something was written.
  virtual bool Save(bool useBackup = true) = 0;
  virtual int GetInt(std::string_view key, int defaultValue = 0) = 0;
  virtual std::string GetString(std::string_view key, std::string_view defaultValue = {}) = 0;
  virtual bool HasKey(std::string_view key) = 0;
  virtual void SetInt(std::string_view key, int value) = 0;
  virtual void SetString(std::string_view key, std::string_view value) = 0;

  // The object stored under key, or defaultT when the text is absent, empty or unreadable.
  template <typename T>
  T GetObject(std::string_view key, T defaultT = T{}) {
    const std::string text = GetString(key);
    if (text.empty()) return defaultT;
    return SerializationUtility::DeserializeFromBase64<T>(text, std::move(defaultT));
  }
  // The out form: *obj := GetObject(key, defaultT).
  template <typename T>
  void GetObject(std::string_view key, T* obj, T defaultT = T{}) {
    *obj = GetObject<T>(key, std::move(defaultT));
  }
  template <typename T>
  void SetObject(std::string_view key, const T& obj) {
    SetString(key, EncodeObject(obj));
  }
  // Grows SetObject's buffers for the object's type to its size without storing anything: a
  // record loaded at start-up and saved every run then allocates nothing when it is saved.
  template <typename T>
  static void PrepareObject(const T& obj) {
    EncodeObject(obj);
  }

  // Adds one to the counter (starting from defaultValue) and returns the new value.
  int IncrementCounter(std::string_view counter, int defaultValue = 0);

private:
  // The object's stored text, written into buffers kept per type (and thread), so that a record
  // saved again and again keeps the room its shape needs.
  template <typename T>
  static const std::string& EncodeObject(const T& obj) {
    thread_local SerializationUtility::Scratch scratch;
    thread_local std::string text;
    SerializationUtility::SerializeToBase64Into(obj, scratch, text);
    return text;
  }
};

}  // namespace Korvel
