#pragma once

#include <QRect>
#include <QStringList>

class PluginRegistry;
class QWidget;

// The Linux host's share of the runner: the same window geometry, arguments and plug-in order
// as the Windows program, over Qt.

// The main window's geometry at scale 1, inside the screen's available area when there is one.
QRect initialWindowGeometry(const QRect& available);

// The application's arguments: every one after the program's name.
QStringList applicationArguments(const QStringList& commandLine);

// Binds this platform's native services in the fixed plug-in order; a plug-in without a service
// here keeps only its name. False when a service could not be made.
bool registerNativePlugins(PluginRegistry& plugins, QWidget* window);
