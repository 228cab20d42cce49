#pragma once

#include <qcoro/qcorotask.h>

#include <functional>

#include "core/di/provider.h"
#include "features/inputs/domain/memory_import.h"

// Opens an assistant's own app and answers whether one opened.
using AssistantAppOpener = std::function<QCoro::Task<bool>(ImportAssistant assistant)>;

// No assistant has an app of its own on this desktop: nothing opens, and the answer is false at
// once, so the hand-off opens the assistant's web page instead.
QCoro::Task<bool> openAssistantApp(ImportAssistant assistant);

// openAssistantApp unless a test binds another.
extern const Provider<AssistantAppOpener> assistantAppOpenerProvider;
