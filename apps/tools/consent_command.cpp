// chompton-tool consent ...: the player's consent answers in the save of a data folder, shown and
// changed with the same storage settings and keys as the game. An answer set here is the one the
// game finds at its next start, as if given on the consent screen.
#include <cstdio>
#include <string>
#include <vector>

#include "apps/tools/tool_command.h"
#include "apps/tools/tool_storage.h"
#include "framework/analytics/analytics.h"
#include "framework/core/core.h"
#include "platform/core/core.h"
#include "platform/storage/storage.h"

namespace {

using Korvel::SaveDataWrapper;
using Korvel::SecureStorage;
using Korvel::UserConsent::ConsentStatus;
using Korvel::UserConsent::ConsentStatusName;
using Korvel::UserConsent::UserConsentData;
using Korvel::UserConsent::UserConsentService;

constexpr const char* kUsage =
    "                 consent show                 the stored answers as JSON\n"
    "                 consent set gdpr|age|all accept|deny\n"
    "                                              change an answer, as the consent screen does\n"
    "                 options: --data-dir DIR (default: as the game), --assets DIR\n";

int Fail(const std::string& message, int code = 1) {
  std::fprintf(stderr, "chompton-tool consent: %s\n", message.c_str());
  return code;
}

// An empty dataDir or assets means that the option was not given, and PrepareStorage then picks
// the default.
struct Options {
  std::vector<std::string> positional;
  std::string dataDir;
  std::string assets;
};

// Options may stand before, between or after the positional words. A true result guarantees at
// least one positional word, which Run relies on when it reads positional[0].
bool Parse(const std::vector<std::string>& args, Options& o, std::string& error) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--data-dir" || a == "--assets") {
      // An empty name is refused here because further on it could not be told from an option that
      // was left out.
      if (i + 1 >= args.size() || args[i + 1].empty()) {
        error = a + " needs a folder";
        return false;
      }
      (a == "--data-dir" ? o.dataDir : o.assets) = args[++i];
    } else if (a.rfind("--", 0) == 0) {
      error = "unknown option " + a;
      return false;
    } else {
      o.positional.push_back(a);
    }
  }
  if (o.positional.empty()) {
    error = "missing sub-command";
    return false;
  }
  return true;
}

// The game's storage on the chosen data folder, loaded.
bool Open(const Options& o, SecureStorage& storage) {
  if (const std::string error = chompton_tool::PrepareStorage(o.dataDir, o.assets, storage); !error.empty()) {
    Fail(error);
    return false;
  }
  storage.Initialize();
  return true;
}

// A missing save entry and one that FromJson refuses both give default-constructed data, so show
// prints the default answers in those cases instead of failing.
UserConsentData Stored(SecureStorage& storage) {
  const auto wrapper = storage.GetObject<SaveDataWrapper>(UserConsentService::SAVE_KEY);
  if (!wrapper.data) return {};
  return UserConsentData::FromJson(*wrapper.data).value_or(UserConsentData{});
}

void Print(const UserConsentData& data) {
  std::printf("{\"GdprAccepted\":%d,\"AgeRestrictedAccepted\":%d,\"gdpr\":\"%s\",\"ageRestricted\":\"%s\"}\n",
              static_cast<int>(data.GdprAccepted), static_cast<int>(data.AgeRestrictedAccepted),
              ConsentStatusName(data.GdprAccepted), ConsentStatusName(data.AgeRestrictedAccepted));
}

int Show(const Options& o) {
  SecureStorage storage;
  if (!Open(o, storage)) return 1;
  Print(Stored(storage));
  return 0;
}

// The question and the answer are checked before the storage is opened, so a mistyped command ends
// with code 2 and leaves the save alone.
int Set(const Options& o) {
  // The three words are "set" itself, the question and the answer.
  if (o.positional.size() != 3) return Fail("set needs a question (gdpr, age or all) and accept or deny", 2);
  const std::string& question = o.positional[1];
  const std::string& answer = o.positional[2];
  if (question != "gdpr" && question != "age" && question != "all")
    return Fail("not a question: " + question + " (gdpr, age or all)", 2);
  if (answer != "accept" && answer != "deny") return Fail("not an answer: " + answer + " (accept or deny)", 2);
  SecureStorage storage;
  if (!Open(o, storage)) return 1;
  // Starts from the stored answers, because the whole object is written back and the question that
  // was not named must keep its answer.
  UserConsentData data = Stored(storage);
  const ConsentStatus status = answer == "accept" ? ConsentStatus::Accepted : ConsentStatus::Denied;
  // Each test shuts out the other question, so "all" passes both. With "gdpr" the first test holds
  // and the second fails, and only GdprAccepted changes.
  if (question != "age") data.GdprAccepted = status;
  if (question != "gdpr") data.AgeRestrictedAccepted = status;
  storage.SetObject(UserConsentService::SAVE_KEY, SaveDataWrapper(data.ToJson(), UserConsentService::SAVE_VERSION));
  // The new answers are printed only after the save has succeeded, so output on stdout means that
  // they were stored.
  if (!storage.Save(true)) return Fail("cannot write " + platform::PreferencesStore::Default().Path());
  Print(data);
  return 0;
}

int Run(const std::vector<std::string>& args) {
  Options o;
  std::string error;
  if (!Parse(args, o, error)) return Fail(error + "\nusage:\n" + kUsage, 2);
  try {
    // An extra word after show is not ignored: the call falls through to the usage message and
    // code 2.
    if (o.positional[0] == "show" && o.positional.size() == 1) return Show(o);
    if (o.positional[0] == "set") return Set(o);
  } catch (const std::exception& e) {
    // An exception from the storage or the JSON code ends as one line on stderr and code 1.
    return Fail(e.what());
  }
  return Fail("unknown sub-command " + o.positional[0] + "\nusage:\n" + kUsage, 2);
}

const chompton_tool::ToolCommandRegistration registration({"consent", "show and change the consent answers", kUsage,
                                                           Run});

}  // namespace
