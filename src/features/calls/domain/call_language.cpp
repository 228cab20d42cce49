/*
 * Keeps the wire name and the chip label of each call language in one table, from which the list
 * of languages and both lookups are read.
 */
#include "features/calls/domain/call_language.h"

namespace {

struct Language {
  CallLanguage value;
  const char* wire;
  const char* label;
};

// Rows must stand in the order of the enum, because entry() uses the enum's value as the index:
// hindi is 1 and reads the second row. A language added to the enum needs its row at the same
// place.
constexpr Language kLanguages[] = {
    {CallLanguage::english, "english", "English"},
    {CallLanguage::hindi, "hindi", "Hindi"},
    {CallLanguage::kannada, "kannada", "Kannada"},
    {CallLanguage::tamil, "tamil", "Tamil"},
    {CallLanguage::telugu, "telugu", "Telugu"},
    {CallLanguage::marathi, "marathi", "Marathi"},
    {CallLanguage::bangla, "bangla", "Bangla"},
    {CallLanguage::odia, "odia", "Odia"},
    {CallLanguage::malayalam, "malayalam", "Malayalam"},
    {CallLanguage::gujarati, "gujarati", "Gujarati"},
    {CallLanguage::punjabi, "punjabi", "Punjabi"},
};

// There is no range check, so the value must be a declared enumerator.
const Language& entry(CallLanguage language) { return kLanguages[int(language)]; }

}  // namespace

const QList<CallLanguage>& callLanguages() {
  // Built on the first call and shared afterwards, which makes the returned reference valid until
  // the program ends.
  static const QList<CallLanguage> all = [] {
    QList<CallLanguage> list;
    for (const Language& l : kLanguages) list.append(l.value);
    return list;
  }();
  return all;
}

QString wireName(CallLanguage language) { return QString::fromLatin1(entry(language).wire); }
QString label(CallLanguage language) { return QString::fromLatin1(entry(language).label); }
