#pragma once

#include <QList>

#include "core/design/brivo_icons.h"

// Every mark of the icon table, in declared order (for checks over the whole table).
QList<BrivoIcon> allIcons();
