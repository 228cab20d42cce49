#pragma once

#include "fake_connection_routes.h"
#include "features/connections/presentation/providers/connections_providers.h"
#include "features/settings/settings_fixture.h"

// A signed-in user over the fake service with the connections and settings routes, the real
// connections layer and a themed window for its screens.
class ConnectionsFixture : public SettingsFixture {
 protected:
  std::shared_ptr<FakeConnections> people = installConnectionRoutes(service, nullptr, settings);

  // Asha (a cook, contacted last), Vintra (a business with quiet hours) and Ravi (disconnected).
  void seedThree() {
    people->add({{"name", "Ravi"},
                 {"role", "Driver"},
                 {"category", "Household Staff"},
                 {"phone", "98450 12345"},
                 {"disconnected", true}});
    people->add({{"kind", "business"},
                 {"name", "Vintra"},
                 {"role", "Pilates studio"},
                 {"category", "Fitness & Wellness"},
                 {"phone", "+91 80 4123 4567"},
                 {"quietStart", "21:00"},
                 {"quietEnd", "08:00"},
                 {"lastContactedAt", "2026-03-01T09:00:00Z"},
                 {"contactCount", 8}});
    people->add({{"name", "Asha"},
                 {"role", "Cook"},
                 {"category", "Household Staff"},
                 {"phone", "+91 98765 43210"},
                 {"lastContactedAt", "2026-03-04T09:00:00Z"},
                 {"contactCount", 2}});
  }

  ConnectionsNotifier& list() { return loaded(connectionsProvider); }
  ConnectionsList listValue() { return container->readState(connectionsProvider).value(); }
  // Keeps one connection's page alive and waits for its first load.
  ConnectionDetailNotifier& detail(const QString& id) {
    kept.push_back(container->keep(connectionDetailProvider(id)));
    EXPECT_TRUE(
        runUntil([&] { return !container->readState(connectionDetailProvider(id)).isLoading(); }));
    return *container->read(connectionDetailProvider(id));
  }

  QStringList idsOf(const QList<Connection>& items) {
    QStringList ids;
    for (const Connection& c : items) ids << c.id;
    return ids;
  }
  QStringList events() const {
    QStringList names;
    for (const auto& [name, properties] : analytics->captured) names << name;
    return names;
  }

  using SettingsFixture::press;
  // Clicks the control with the key, scrolled into view.
  void press(const QString& key) {
    QWidget* w = find<QWidget>(key);
    ASSERT_TRUE(w) << key.toStdString();
    clickInView(w);
  }
};
