#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "features/apps/presentation/providers/apps_event_targets.h"
#include "features/calls/presentation/providers/call_event_targets.h"
#include "features/conversations/presentation/providers/conversation_event_targets.h"
#include "features/for_you/presentation/providers/for_you_event_targets.h"
#include "features/tasks/presentation/providers/browser_task_event_targets.h"
#include "features/workspace/presentation/providers/workspace_event_targets.h"

// Stand-ins for every feature the live events reach. Each call lands in one log, in order; what
// is alive is whatever the test puts in `alive` ("list", "thread:c1", "task:c1", "apps",
// "accounts", "calls", "call:k1", "foryou").
class FakeFeatures : public ConversationEventTargets,
                     public BrowserTaskEventTargets,
                     public WorkspaceEventTargets,
                     public ForYouEventTargets,
                     public AppsEventTargets,
                     public CallEventTargets {
 public:
  std::vector<std::string> log;
  std::set<std::string> alive;
  std::optional<QString> openConversation;
  bool taskHeld = true;
  bool deckHasPills = false;
  bool meetingInvitesAlive = true;

  ConversationListEventTarget* list(ProviderContainer&) const override {
    return alive.count("list") ? &self().listTarget_ : nullptr;
  }
  ThreadEventTarget* thread(ProviderContainer&, const QString& id) const override {
    return find(self().threads_, "thread", id);
  }
  std::optional<QString> openConversationId(ProviderContainer&) const override {
    return openConversation;
  }
  BrowserTaskEventTarget* browserTask(ProviderContainer&, const QString& id) const override {
    return find(self().tasks_, "task", id);
  }
  WorkspaceEventTarget* workspace(ProviderContainer&, const QString& id) const override {
    auto& slot = self().workspaces_[id.toStdString()];
    if (!slot) {
      self().log.push_back("workspace:" + id.toStdString() + ":created");
      slot = std::make_unique<Target>(self(), "workspace:" + id.toStdString());
    }
    return slot.get();
  }
  ForYouEventTarget* forYou(ProviderContainer&) const override {
    return alive.count("foryou") ? &self().forYouTarget_ : nullptr;
  }
  void invalidateMeetingInvites(ProviderContainer&) const override {
    if (meetingInvitesAlive) self().log.push_back("meetings:invalidate");
  }
  AppsEventTarget* apps(ProviderContainer&) const override {
    return alive.count("apps") ? &self().appsTarget_ : nullptr;
  }
  AccountsEventTarget* accounts(ProviderContainer&) const override {
    return alive.count("accounts") ? &self().accountsTarget_ : nullptr;
  }
  CallsEventTarget* calls(ProviderContainer&) const override {
    return alive.count("calls") ? &self().callsTarget_ : nullptr;
  }
  CallEventTarget* call(ProviderContainer&, const QString& id) const override {
    return find(self().callTargets_, "call", id);
  }
  QString callIdOf(const Json& call) const override {
    if (call.contains("broken")) throw std::runtime_error("not a call");
    return CallEventTargets::callIdOf(call);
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

  FakeFeatures& self() const { return const_cast<FakeFeatures&>(*this); }
  Target* find(std::map<std::string, std::unique_ptr<Target>>& targets, const std::string& kind,
               const QString& id) const {
    const std::string key = kind + ":" + id.toStdString();
    if (!alive.count(key)) return nullptr;
    auto& slot = targets[key];
    if (!slot) slot = std::make_unique<Target>(self(), key);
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
