#pragma once

#include <memory>
#include <vector>

#include "core/analytics/analytics.h"
#include "core/di/core_providers.h"
#include "fake_whatsapp_routes.h"
#include "features/service_fixture.h"
#include "recording_analytics.h"

// A signed-in user over the fake service's WhatsApp link, with preferences in memory and recorded
// analytics.
class WhatsAppLinkFixture : public ServiceFixture<FakeWhatsApp> {
 protected:
  using Json = FakeWhatsApp::Json;

  WhatsAppLinkFixture() { installWhatsAppRoutes(service, records); }

  std::vector<Binding> bindings() override {
    auto all = serviceBindings();
    all.push_back(
        bind(sharedPreferencesProvider, std::static_pointer_cast<PreferenceStore>(prefs)));
    all.push_back(bind(analyticsProvider, std::static_pointer_cast<Analytics>(analytics)));
    return all;
  }

  FakeWhatsApp& wa() { return records; }

  // Runs the task to its end, jumping over the client's retry waits on the fake clock.
  template <class T>
  T run(QCoro::Task<T> task) {
    return await(std::move(task), [this] {
      const auto pending = clock->pendingDelays();
      if (!pending.empty() && pending.front() <= std::chrono::milliseconds(1200))
        clock->advanceToNext();
    });
  }

  // The events captured under that name.
  std::vector<Json> tracked(const QString& event) const {
    std::vector<Json> found;
    for (const auto& [name, properties] : analytics->captured)
      if (name == event) found.push_back(properties);
    return found;
  }

  static Json contact(const std::string& key, const std::string& name = "") {
    return {{"chatKey", key}, {"name", name.empty() ? "Person " + key : name}, {"kind", "contact"}};
  }
  static Json group(const std::string& key, const std::string& name = "") {
    return {{"chatKey", key}, {"name", name.empty() ? "Group " + key : name}, {"kind", "group"}};
  }

  std::shared_ptr<MemoryPreferenceStore> prefs = std::make_shared<MemoryPreferenceStore>();
  std::shared_ptr<RecordingAnalytics> analytics = std::make_shared<RecordingAnalytics>();
};
