#pragma once

#include <QString>
#include <nlohmann/json.hpp>

// Service JSON keeps its key order and its integer/decimal split: both show in the texts we
// build from it and in the order records write their fields back.
using Json = nlohmann::ordered_json;

inline QString toQString(const std::string& s) { return QString::fromStdString(s); }
inline std::string toStd(const QString& s) { return s.toStdString(); }
