#pragma once

#include <QString>

class Navigator;
class ProviderContainer;
class QWidget;

// The navigator that shows the widget, else the application's one.
Navigator& navigatorFor(const QWidget* widget, ProviderContainer& container);
