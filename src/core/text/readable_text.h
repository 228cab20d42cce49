#pragma once

#include <QString>

// A short readable title made from service text.
QString readableTitle(const QString& text);
