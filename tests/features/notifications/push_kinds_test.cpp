/*
 * Checks how the data of a push is turned into app values: a wire name into a kind, where an
 * unknown or missing name becomes other, and a data map into a route or nothing.
 */
#include "features/notifications/domain/push_kinds.h"

#include <gtest/gtest.h>

#include "core/navigation/app_routes.h"

TEST(PushKinds, WireNamesMapToKindsAndUnknownIsOther) {
  EXPECT_EQ(pushKindFromWire(QString("needs_you")), PushKind::needsYou);
  EXPECT_EQ(pushKindFromWire(QString("foryou")), PushKind::forYou);
  EXPECT_EQ(pushKindFromWire(QString("access")), PushKind::access);
  EXPECT_EQ(pushKindFromWire(QString("other")), PushKind::other);
  // The enumerator's own spelling is not a wire name, so it counts as unknown.
  EXPECT_EQ(pushKindFromWire(QString("needsYou")), PushKind::other);
  EXPECT_EQ(pushKindFromWire(std::nullopt), PushKind::other);
  EXPECT_EQ(toString(PushKind::needsYou), "PushKind.needsYou");
}

TEST(PushKinds, LocationFallsBackToAWellFormedConversation) {
  struct Case {
    QMap<QString, QString> data;
    std::optional<QString> expected;
  };
  // An id of 64 characters is accepted, and one more letter, 65 in all, gives no location.
  const QString id64(64, 'a');
  // A rejected link does not end the search: with a valid conversationId beside it, that thread is
  // opened.
  const Case cases[] = {
      {{{"conversationId", "c_1-x"}}, AppRoutes::thread("c_1-x")},
      {{{"conversationId", id64}}, AppRoutes::thread(id64)},
      {{{"conversationId", id64 + "a"}}, std::nullopt},
      {{{"conversationId", "has space"}}, std::nullopt},
      {{{"link", "https://example.com/x"}}, std::nullopt},
      {{{"link", "https://example.com/x"}, {"conversationId", "c1"}}, AppRoutes::thread("c1")},
      {{{"route", "javascript:alert(1)"}}, std::nullopt},
      {{}, std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(pushLocation(c.data), c.expected) << c.data.keys().join(",").toStdString();
}
