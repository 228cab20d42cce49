#pragma once

#include <QString>

// UTF-8 percent-encoding of one path segment: only ASCII letters, digits and - _ . ! ~ * ' ( )
// stay as they are, so an id holding "/" stays one segment.
QString encodePathComponent(const QString& text);
// UTF-8 percent-encoding of a form query value: ASCII letters, digits and - . _ ~ stay, a space
// becomes "+".
QString encodeQueryValue(const QString& text);
