#pragma once

#include <QStringList>
#include <utility>
#include <vector>

#include "core/analytics/analytics.h"
#include "core/utils/json.h"

// Keeps every analytics call: the captured events with their properties, and each call as a
// line ("capture x", "identify u once={} set={}", "person {...}", "reset").
class RecordingAnalytics final : public Analytics {
 public:
  std::vector<std::pair<QString, Json>> captured;
  QStringList calls;

  void capture(const QString& event, const Json& properties = Json::object()) override {
    captured.emplace_back(event, properties);
    calls << "capture " + event;
  }
  void identify(const QString& userId, const Json& setOnce = Json::object(),
                const Json& set = Json::object()) override {
    calls << QStringLiteral("identify %1 once=%2 set=%3")
                 .arg(userId, QString::fromStdString(setOnce.dump()),
                      QString::fromStdString(set.dump()));
  }
  void setPersonProperties(const Json& properties) override {
    calls << "person " + QString::fromStdString(properties.dump());
  }
  QCoro::Task<> reset() override {
    calls << QStringLiteral("reset");
    co_return;
  }
  void forgetPushToken() override {}
  void setPushToken(const QString&) override {}
  void capturePushOpened(const std::optional<QString>&, const std::optional<QString>&,
                         const Json&) override {}

  // The names of the screens viewed, in order.
  QStringList screens() const {
    QStringList names;
    for (const auto& [event, properties] : captured)
      if (event == "$screen") names.append(toQString(properties["$screen_name"]));
    return names;
  }
};
