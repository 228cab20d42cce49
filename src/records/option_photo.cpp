/*
 * Converts option photos to and from JSON and hashes them; the reader skips an unusable element on
 * its own, so its neighbours keep their order.
 */
#include "records/option_photo.h"

#include <QHashFunctions>

Json OptionPhoto::toJson() const {
  return Json{{"option", toStd(option)}, {"photo", photo.toJson()}};
}

QList<OptionPhoto> optionPhotosOf(const Json& value) {
  QList<OptionPhoto> out;
  if (!value.is_array()) return out;
  for (const Json& item : value) {
    if (!item.is_object()) continue;
    const auto option = item.find("option");
    const auto photo = item.find("photo");
    if (option == item.end() || !option->is_string()) continue;
    if (photo == item.end() || !photo->is_object()) continue;
    OptionPhoto choice{toQString(option->get_ref<const std::string&>()),
                       MediaRef::fromJson(*photo)};
    // Checked on the built record, because the id that counts is the one MediaRef::fromJson ends
    // up with.
    if (!choice.option.isEmpty() && !choice.photo.id.isEmpty()) out.append(std::move(choice));
  }
  return out;
}

size_t qHash(const OptionPhoto& choice, size_t seed) {
  return qHashMulti(seed, choice.option, choice.photo);
}
