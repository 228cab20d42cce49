#pragma once

#include <QRect>
#include <QStringList>
#include <functional>

class PluginRegistry;
class QWidget;

// The Linux host's share of the runner: the same window geometry, arguments and plug-in order
// as the Windows program, over Qt.

// The main window's geometry at scale 1, inside the screen's available area when there is one.
QRect initialWindowGeometry(const QRect& available);

// The application's arguments: every one after the program's name.
QStringList applicationArguments(const QStringList& commandLine);

// Runs work once the window's first frame is on screen.
using AfterFirstFrame = std::function<void(std::function<void()>)>;

// Until the first frame is on screen Qt's painting splits a large fill over one helper thread at
// most, not over one per core: starting those threads costs that frame more than they save on it.
// The pool's own size comes back when `later` runs its work.
void limitPaintHelpersUntilFirstFrame(const AfterFirstFrame& later);

// Binds this platform's native services in the fixed plug-in order; a plug-in without a service
// here keeps only its name. What a service needs not before the first frame (asking the system's
// network monitor) is started through `later`. False when a service could not be made.
bool registerNativePlugins(PluginRegistry& plugins, QWidget* window, const AfterFirstFrame& later);
