#pragma once

#include <QList>
#include <QString>

// The languages the user may ask the assistant to speak on a placed call, in the order the
// chips show them. English is the default, and a request in English names no language.
enum class CallLanguage {
  english,
  hindi,
  kannada,
  tamil,
  telugu,
  marathi,
  bangla,
  odia,
  malayalam,
  gujarati,
  punjabi,
};

const QList<CallLanguage>& callLanguages();
// What the service is sent ("english", "hindi"…).
QString wireName(CallLanguage language);
// What its chip reads ("English", "Hindi"…).
QString label(CallLanguage language);
