/*
 * Percent-encodes text for the path or the query of a URL.
 */
#include "core/network/url_encoding.h"

#include <QUrl>

QString encodePathComponent(const QString& text) {
  return QString::fromLatin1(QUrl::toPercentEncoding(text, "!*'()"));
}

QString encodeQueryValue(const QString& text) {
  // Spaces stay raw here and are swapped below; a real plus is already %2B by then, so "a b+c"
  // gives "a+b%2Bc".
  QByteArray encoded = QUrl::toPercentEncoding(text, " ");
  encoded.replace(' ', '+');
  return QString::fromLatin1(encoded);
}
