/*
 * Shows whatever text offlineMessageProvider holds as a tinted strip, and hides itself when there
 * is none. Each new text passes through render(), which updates the label and the visibility
 * before telling listeners. "Try again" changes nothing in the banner itself: it prompts the
 * account record and the event stream, and the strip goes once the provider drops its text.
 */
#include "app/shell/offline_banner.h"

#include <QHBoxLayout>
#include <QPainter>

#include "app/shell/offline_message_provider.h"
#include "core/design/brivo_icons.h"
#include "core/design/styled_text.h"
#include "core/widgets/text_action.h"
#include "features/events/presentation/events_controller.h"
#include "features/settings/presentation/providers/me_provider.h"

namespace {
constexpr qreal kTint = 0.14;
}  // namespace

OfflineBanner::OfflineBanner(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), container_(container) {
  setObjectName(QStringLiteral("offline-banner"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(kMenuRoom, 10, 12, 10);
  row->setSpacing(10);
  auto* icon = new IconView(
      BrivoIcon::wifiOff, 18, [](const AppPalette& p) { return p.danger; }, this);
  label_ = new StyledText(
      {}, TextStyle{.size = 13, .weight = 500, .lineHeight = 1.35},
      [](const AppPalette& p) { return p.ink; }, this);
  label_->setObjectName(QStringLiteral("offline-banner-text"));
  label_->setMaxLines(3);
  label_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  retry_ = new TextAction(
      QStringLiteral("Try again"), [this] { retry(); },
      {.color = [](const AppPalette& p) { return p.ink; }, .fontSize = 13}, this);
  row->addWidget(icon, 0, Qt::AlignVCenter);
  row->addWidget(label_, 1, Qt::AlignVCenter);
  row->addWidget(retry_, 0, Qt::AlignVCenter);
  // Subscribed last: Fire::now renders during construction, and render() writes to label_, which
  // must exist by then.
  subscription_ = container.listen(
      offlineMessageProvider,
      [this](const std::shared_ptr<std::optional<QString>>& text) { render(*text); }, Fire::now);
}

void OfflineBanner::render(const std::optional<QString>& text) {
  // Compared before text_ is overwritten. The signal goes out at the end, so a listener that reads
  // text() or the label finds the new state, and a repeat of the same text emits nothing.
  const bool changed = text != text_;
  text_ = text;
  label_->setText(text.value_or(QString()));
  setVisible(text.has_value());
  if (changed) emit textChanged();
}

void OfflineBanner::retry() {
  // The account record is fetched again; a stream that exists is told to try at once.
  container_.invalidate(meProvider);
  if (auto* connection = container_.existing(eventsConnectionProvider)) connection->reconnectNow();
}

void OfflineBanner::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), ColorFade::fade(AppPalette::of(this).danger, kTint));
}
