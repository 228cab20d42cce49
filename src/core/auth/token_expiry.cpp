/*
 * Reads the middle part of a three-part token as base64url JSON and turns its numeric `exp`, in
 * seconds, into a UTC time.
 */
#include "core/auth/token_expiry.h"

#include <QByteArray>
#include <QStringDecoder>
#include <QTimeZone>
#include <cmath>

#include "core/utils/json.h"
#include "core/utils/json_types.h"

std::optional<QDateTime> tokenExpiry(const QString& token) {
  const QStringList parts = token.split(QLatin1Char('.'));
  if (parts.size() != 3) return std::nullopt;
  const auto decoded = QByteArray::fromBase64Encoding(
      parts[1].toLatin1(), QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
  if (!decoded) return std::nullopt;
  QStringDecoder utf8(QStringDecoder::Utf8);
  const QString text = utf8(*decoded);
  if (utf8.hasError()) return std::nullopt;
  const Json payload = parseJsonOrNull(text.toUtf8()).value_or(Json());
  if (!payload.is_object()) return std::nullopt;
  const auto exp = payload.find("exp");
  if (exp == payload.end() || !exp->is_number()) return std::nullopt;
  // Seconds become whole milliseconds, cut toward zero: 1.2345 gives 1234. The product stays a
  // double until its range is checked, because casting one that does not fit a qint64 is
  // undefined.
  const double ms = std::trunc(exp->get<double>() * 1000.0);
  // QDateTime covers far more than any real token; outside that we answer nothing.
  if (!std::isfinite(ms) || std::abs(ms) > 8.64e15) return std::nullopt;
  const QDateTime at = QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(ms), Qt::UTC);
  if (!at.isValid()) return std::nullopt;
  return at;
}
