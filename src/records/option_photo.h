#pragma once

#include <QList>
#include <QString>

#include "core/utils/json_types.h"
#include "records/media_ref.h"

// The picture the service attaches to one option of a question card.
struct OptionPhoto {
  QString option;
  MediaRef photo;

  Json toJson() const;
  bool operator==(const OptionPhoto&) const = default;
};

// The option photos of a card's `choices`: anything but a list gives none; an element counts
// only when its `option` is a non-empty text and its `photo` an object with an id.
QList<OptionPhoto> optionPhotosOf(const Json& value);

size_t qHash(const OptionPhoto& choice, size_t seed = 0);
