#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

#include "core/utils/json_types.h"

// A file stored on the service that a message, a card or a task option refers to.
struct MediaRef {
  QString id;
  QString name;  // as the user's device named it; may be empty
  QString mime;
  qint64 width = 0;  // pixels; 0 when unknown
  qint64 height = 0;
  qint64 bytes = 0;

  // Never fails: missing or malformed values read as empty texts and zeros.
  static MediaRef fromJson(const Json& json);
  // A list of references; anything but a list gives none, elements that are not objects and
  // references without an id are left out.
  static QList<MediaRef> listOf(const Json& value);
  // All six keys, always.
  Json toJson() const;

  bool operator==(const MediaRef&) const = default;
};

size_t qHash(const MediaRef& media, size_t seed = 0);
