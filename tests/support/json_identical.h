#pragma once

#include "core/utils/json.h"

// The same value down to the kind of every number (unsigned, signed or floating-point) and the
// order of every object's keys: what == on JSON values leaves out.
inline bool identicalJson(const Json& a, const Json& b) {
  if (a.type() != b.type() || a.size() != b.size() || a.dump() != b.dump()) return false;
  if (a.is_object())
    for (auto x = a.begin(), y = b.begin(); x != a.end(); ++x, ++y)
      if (x.key() != y.key() || !identicalJson(*x, *y)) return false;
  if (a.is_array())
    for (size_t i = 0; i < a.size(); ++i)
      if (!identicalJson(a[i], b[i])) return false;
  return true;
}
