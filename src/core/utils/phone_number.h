#pragma once

#include <QString>

// A phone number as a person reads it: an Indian number in international form (+91 and ten
// digits, however it was spaced) in two groups of five after the country code, "+91 98765 43210";
// any other text trimmed and otherwise as given, since its grouping is not known here.
QString phoneForDisplay(const QString& number);
