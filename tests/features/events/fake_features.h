#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/utils/json.h"
#include "features/events/presentation/event_targets.h"

// Stand-ins for every feature the live events reach. Each call lands in one log, in order; what
// is alive is whatever the test puts in `alive` ("list", "thread:c1", "task:c1", "apps",
// "accounts", "calls", "call:k1", "foryou").
class FakeFeatures {
 public:
  std::vector<std::string> log;
  std::set<std::string> alive;
  std::optional<QString> openConversation;
  bool taskHeld = true;
  bool deckHasPills = false;
  bool meetingInvitesAlive = true;

  // Every feature registered, each lookup answering this fake's state.
  EventTargets targets() {
    EventTargets t;
    t.conversationList = [this](ProviderContainer&) -> ConversationListEventTarget* {
      return alive.count("list") ? &listTarget_ : nullptr;
    };
    t.thread = [this](ProviderContainer&, const QString& id) -> ThreadEventTarget* {
      return find(threads_, "thread", id);
    };
    t.openConversationId = [this](ProviderContainer&) { return openConversation; };
    t.conversationIdOf = [](const Json& c) { return readString(c, "id"); };
    t.browserTask = [this](ProviderContainer&, const QString& id) -> BrowserTaskEventTarget* {
      return find(tasks_, "task", id);
    };
    t.workspace = [this](ProviderContainer&, const QString& id) -> WorkspaceEventTarget* {
      auto& slot = workspaces_[id.toStdString()];
      if (!slot) {
        log.push_back("workspace:" + id.toStdString() + ":created");
        slot = std::make_unique<Target>(*this, "workspace:" + id.toStdString());
      }
      return slot.get();
    };
    t.forYou = [this](ProviderContainer&) -> ForYouEventTarget* {
      return alive.count("foryou") ? &forYouTarget_ : nullptr;
    };
    t.invalidateMeetingInvites = [this](ProviderContainer&) {
      if (meetingInvitesAlive) log.push_back("meetings:invalidate");
    };
    t.apps = [this](ProviderContainer&) -> AppsEventTarget* {
      return alive.count("apps") ? &appsTarget_ : nullptr;
    };
    t.accounts = [this](ProviderContainer&) -> AccountsEventTarget* {
      return alive.count("accounts") ? &accountsTarget_ : nullptr;
    };
    t.calls = [this](ProviderContainer&) -> CallsEventTarget* {
      return alive.count("calls") ? &callsTarget_ : nullptr;
    };
    t.call = [this](ProviderContainer&, const QString& id) -> CallEventTarget* {
      return find(callTargets_, "call", id);
    };
    t.callIdOf = [](const Json& call) {
      if (call.contains("broken")) throw std::runtime_error("not a call");
      return readString(call, "callId");
    };
    return t;
  }

 private:
  // One fake for every kind of target; `name` prefixes its log lines.
  struct Target : ThreadEventTarget,
                  ConversationListEventTarget,
                  BrowserTaskEventTarget,
                  WorkspaceEventTarget,
                  ForYouEventTarget,
                  AppsEventTarget,
                  AccountsEventTarget,
                  CallsEventTarget,
                  CallEventTarget {
    Target(FakeFeatures& owner, std::string name) : owner(owner), name(std::move(name)) {}
    FakeFeatures& owner;
    std::string name;
    void note(const std::string& what) { owner.log.push_back(name + ":" + what); }

    void applyEvent(const AppEvent& e) override { note("applyEvent:" + e.type.toStdString()); }
    void refresh() override { note("refresh"); }
    void upsert(const Json& record) override {
      note("upsert:" + readString(record, name == "calls"  ? "callId"
                                          : name == "apps" ? "slug"
                                                           : "id")
                           .toStdString());
    }
    void remove(const QString& id) override { note("remove:" + id.toStdString()); }
    void applyUpdated(const Json&) override { note("applyUpdated"); }
    void applyStep(const Json&) override { note("applyStep"); }
    void refreshSoon(bool now) override { note(now ? "refreshSoon:now" : "refreshSoon"); }
    bool hasTask() const override { return owner.taskHeld; }
    void load() override { note("load"); }
    bool deckHasPills() const override { return owner.deckHasPills; }
    void replaceAll(const std::vector<Json>& accounts) override {
      note("replaceAll:" + std::to_string(accounts.size()));
    }
    void apply(const Json&) override { note("apply"); }
  };

  Target* find(std::map<std::string, std::unique_ptr<Target>>& targets, const std::string& kind,
               const QString& id) {
    const std::string key = kind + ":" + id.toStdString();
    if (!alive.count(key)) return nullptr;
    auto& slot = targets[key];
    if (!slot) slot = std::make_unique<Target>(*this, key);
    return slot.get();
  }

  Target listTarget_{*this, "list"};
  Target forYouTarget_{*this, "foryou"};
  Target appsTarget_{*this, "apps"};
  Target accountsTarget_{*this, "accounts"};
  Target callsTarget_{*this, "calls"};
  std::map<std::string, std::unique_ptr<Target>> threads_, tasks_, callTargets_;
  std::map<std::string, std::unique_ptr<Target>> workspaces_;
};
