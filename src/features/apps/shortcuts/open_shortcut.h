#pragma once

#include <QDateTime>
#include <optional>

#include "core/di/provider_container.h"
#include "features/apps/domain/home_shortcuts.h"

class QWidget;

// A tap on a home shortcut: reported once per period, then the trusted people, the call
// settings, the browser app's sign-in sheet or the app's page opens.
void openHomeShortcut(QWidget* context, ProviderContainer& container, const ShortcutApp& app,
                      const std::optional<QDateTime>& since);
