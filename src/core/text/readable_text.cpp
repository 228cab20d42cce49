#include "core/text/readable_text.h"

QString readableTitle(const QString& text) { return text.trimmed(); }
