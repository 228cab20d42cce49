/*
 * Reads live events from JSON and writes them back. A frame's text is parsed whole first; one over
 * the limits is read again as a shallow outline. Both results go through readEvent, so the
 * envelope and subjectId are derived the same way. toJson leaves out subjectId and tooLarge:
 * reading its output derives the first again and leaves the second false.
 */
#include "features/events/domain/app_event.h"

#include "core/utils/json.h"

namespace {

void readEnvelope(AppEvent& event) {
  // Needs type, conversationId and data already filled. With no envelope id, a
  // "conversation.updated" event whose data is {"id": "c1"} gets subjectId "c1".
  event.subjectId = event.conversationId;
  if (!event.subjectId)
    event.subjectId = readStringOrNull(
        event.data, event.type == u"conversation.updated" ? "id" : "conversationId");
}

template <class J>
AppEvent readEvent(J&& json) {
  AppEvent event;
  event.seq = readInt(json, "seq");
  event.type = readString(json, "type");
  event.conversationId = readStringOrNull(json, "conversationId");
  event.at = readStringOrNull(json, "at");
  if (json.is_object()) {
    auto data = json.find("data");
    if (data != json.end() && data->is_object()) {
      // Only a caller that hands over its document has the data moved out of it; a const one is
      // copied and stays intact.
      if constexpr (std::is_rvalue_reference_v<J&&>)
        event.data = std::move(*data);
      else
        event.data = *data;
    }
  }
  readEnvelope(event);
  return event;
}

}  // namespace

AppEvent AppEvent::fromJson(const Json& json) { return readEvent(json); }

AppEvent AppEvent::fromJson(Json&& json) { return readEvent(std::move(json)); }

AppEvent AppEvent::fromFrameData(QStringView text) {
  const QByteArray utf8 = text.toUtf8();
  JsonReading reading = readJsonText(utf8);
  if (reading.value) return fromJson(asJson(std::move(*reading.value)));
  if (reading.tooLarge()) {
    // The envelope and the scalars of the data name the event and what it is about, which is
    // enough to reload that instead.
    JsonReading outline = readJsonOutline(utf8, 2);
    if (outline.value && outline.value->is_object()) {
      AppEvent event = fromJson(std::move(*outline.value));
      // Set after fromJson, which leaves it false.
      event.tooLarge = true;
      return event;
    }
    // A caller that treats this case apart must catch it before FormatError, its base class.
    if (outline.tooLarge()) throw EventTooLarge("The event is too large to read");
  }
  // The parser's own message quotes the text, which may be a user's words: name the place only.
  throw FormatError("Invalid JSON in the event");
}

Json AppEvent::toJson() const {
  Json json = Json::object();
  json["seq"] = seq;
  json["type"] = type.toStdString();
  json["conversationId"] = conversationId ? Json(conversationId->toStdString()) : Json(nullptr);
  json["data"] = data;
  json["at"] = at ? Json(at->toStdString()) : Json(nullptr);
  return json;
}

QString AppEvent::toString() const {
  return QStringLiteral("AppEvent(%1 %2 %3)")
      .arg(seq)
      .arg(type, conversationId.value_or(QString()));
}
