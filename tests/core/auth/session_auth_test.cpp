/*
 * Checks how an expiry time is read from the middle part of a three-part token, and how session
 * rejections reach their listeners. The token tests wrap a chosen payload in a fixed header and
 * signature. The rejection test runs the Qt event loop by hand, because a report is heard only
 * once events are processed.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimeZone>

#include "core/auth/session_rejection.h"
#include "core/auth/token_expiry.h"

namespace {
// The payload is base64url without padding, as in a JWT. The signature is a dummy, so these tests
// rest on reading alone.
QString tokenWithPayload(const QByteArray& json) {
  return QStringLiteral("eyJhbGciOiJSUzI1NiJ9.") +
         QString::fromLatin1(
             json.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals)) +
         QStringLiteral(".sig");
}
}  // namespace

TEST(TokenExpiry, ReadsExpFromThePayload) {
  const auto at = tokenExpiry(tokenWithPayload(R"({"sub":"u","exp":1767225600})"));
  ASSERT_TRUE(at);
  EXPECT_EQ(*at, QDateTime(QDate(2026, 1, 1), QTime(0, 0), QTimeZone::utc()));
  EXPECT_EQ(at->offsetFromUtc(), 0);
  EXPECT_EQ(tokenExpiry(tokenWithPayload(R"({"exp":1.5})"))->toMSecsSinceEpoch(), 1500);
  // Fractions of a millisecond are cut, not rounded: 1.0009 s is 1000.9 ms and gives 1000.
  EXPECT_EQ(tokenExpiry(tokenWithPayload(R"({"exp":1.0009})"))->toMSecsSinceEpoch(), 1000);
}

TEST(TokenExpiry, AnswersNothingForWhatItCannotRead) {
  // Each row breaks one step: the number of parts, the type or presence of exp, the JSON itself,
  // the range of the time, or the base64.
  const QString cases[] = {
      QStringLiteral("a.b"),
      QStringLiteral("a.b.c.d"),
      tokenWithPayload(R"({"exp":"1767225600"})"),
      tokenWithPayload(R"({"sub":"u"})"),
      tokenWithPayload(R"([1])"),
      tokenWithPayload("not json"),
      tokenWithPayload("{\"exp\":1e300}"),
      tokenWithPayload("\xff\xfe"),
      QStringLiteral("x.%%%.y"),
      QString(),
  };
  for (const auto& token : cases) EXPECT_FALSE(tokenExpiry(token)) << token.toStdString();
}

TEST(SessionRejections, DeliversOnlyToCurrentListenersInOrder) {
  SessionRejections channel;
  channel.report(SessionRejection::unauthorized);  // nobody listens: lost
  QCoreApplication::processEvents();
  std::vector<SessionRejection> heard;
  QObject::connect(&channel, &SessionRejections::rejected,
                   [&](SessionRejection r) { heard.push_back(r); });
  channel.report(SessionRejection::waitlisted);
  channel.report(SessionRejection::disabled);
  EXPECT_TRUE(heard.empty());  // delivered from the event loop
  QCoreApplication::processEvents();
  EXPECT_EQ(heard, (std::vector{SessionRejection::waitlisted, SessionRejection::disabled}));
  // After close() a report is dropped even though the listener is still connected, so the count
  // stays at 2.
  channel.close();
  channel.report(SessionRejection::unauthorized);
  QCoreApplication::processEvents();
  EXPECT_EQ(heard.size(), 2u);
}
