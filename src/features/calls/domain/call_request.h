#pragma once

#include <QString>

// What the assistant is asked when the user sends text in call mode: the trimmed text, with
// "Make a phone call for me: " in front unless it already says call, phone, ring or dial as a
// whole word. Blank text stays empty.
QString callRequest(const QString& text);
