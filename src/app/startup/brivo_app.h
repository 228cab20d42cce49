#pragma once

#include <QWidget>
#include <memory>
#include <vector>

#include "core/design/app_palette.h"
#include "core/design/app_theme.h"
#include "core/di/provider_container.h"

class ClockAnimation;

// The root of the running application. It owns the provider container, keeps the
// application-wide services alive for the life of the process, shows the service's notices as
// toasts, follows the theme mode and hosts the router's pages.
class BrivoApp : public QWidget {
  Q_OBJECT
 public:
  static constexpr auto kThemeChange = std::chrono::milliseconds(200);

  explicit BrivoApp(std::unique_ptr<ProviderContainer> container, QWidget* parent = nullptr);
  ~BrivoApp() override;

  ProviderContainer& container() { return *container_; }

  // A notice's toast text: its title and body, those blank left out, one per line.
  static QString noticeText(const QString& title, const QString& body);
  Brightness brightness() const { return brightness_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void followTheme(bool animate);
  void paintTheme(double t);

  std::unique_ptr<ProviderContainer> container_;
  std::vector<Subscription> kept_;
  ClockAnimation* themeFade_ = nullptr;
  AppPalette shown_ = AppPalette::light();
  AppPalette from_ = AppPalette::light();
  AppPalette to_ = AppPalette::light();
  Brightness brightness_ = Brightness::light;
};
