/*
 * Shows the notification settings: a permission card when push is not granted, and one switch row
 * for each kind of notification. The constructor builds the fixed parts once and then subscribes
 * to the push and preference providers, whose values drive renderPermission and renderPrefs. A
 * click on a switch goes to the preferences notifier, and the new state returns through the same
 * subscription. Changes and refreshes run detached, so the interface does not wait for the
 * service.
 */
#include "features/notifications/presentation/screens/notifications_screen.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "core/design/app_theme.h"
#include "core/design/bits.h"
#include "core/design/brivo_icons.h"
#include "core/design/brivo_switch.h"
#include "core/design/contrast.h"
#include "core/design/menu_button.h"
#include "core/design/pills.h"
#include "core/design/styled_text.h"
#include "core/design/surfaces.h"
#include "core/errors/detach.h"
#include "core/errors/settle.h"
#include "core/navigation/screen_registry.h"
#include "core/widgets/dialogs.h"
#include "core/widgets/page_layout.h"
#include "core/widgets/refresh_button.h"
#include "core/widgets/screen_header.h"
#include "core/widgets/state_views.h"
#include "core/widgets/thin_scroll_bar.h"
#include "features/notifications/presentation/notification_prefs_provider.h"
#include "features/notifications/presentation/push_controller.h"

namespace {

constexpr int kCircle = 36;
constexpr qreal kTint = 0.14;
constexpr int kLoadingGap = 32;

BrivoIcon iconOf(NotificationToggle toggle) {
  switch (toggle) {
    case NotificationToggle::needsYou:
      return BrivoIcon::backHand;
    case NotificationToggle::done:
      return BrivoIcon::checkCircle;
    case NotificationToggle::updates:
      return BrivoIcon::campaign;
    case NotificationToggle::forYou:
      return BrivoIcon::sparkles;
  }
  // The switch has no default branch, so the compiler can warn about a kind without an icon; this
  // return covers values outside the enum.
  return BrivoIcon::notifications;
}

struct PermissionText {
  const char* title;
  const char* body;
  bool offersTurnOn;
};

PermissionText permissionText(PushPermission permission) {
  switch (permission) {
    case PushPermission::denied:
      return {"Notifications are off for Brivo",
              "Turn them on in your phone’s Settings → Brivo → Notifications.", false};
    case PushPermission::undecided:
      return {"Let Brivo tell you",
              "When it needs your OK, or finishes something while you’re away.", true};
    case PushPermission::unsupported:
    // Granted shares this exit merely to complete the switch: renderPermission returns before
    // asking for its text.
    case PushPermission::granted:
      break;
  }
  return {"Not available here", "Notifications work in the iPhone and Android apps.", false};
}

// The crossed-out bell of the permission card, in a circle of its own colour.
class MutedBell : public QWidget {
 public:
  explicit MutedBell(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("notifications-muted-bell"));
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedSize(kCircle, kCircle);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    const AppPalette palette = AppPalette::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // The accent as a mark (the light theme's pale peach did not read on the card).
    const QColor mark = terracottaMark(palette);
    // Circle and icon derive from the same colour, so they follow the palette together at each
    // repaint.
    p.setBrush(ColorFade::fade(mark, kTint));
    p.drawEllipse(QRectF(rect()));
    // Half of the 36 pixel circle gives an 18 pixel icon, the size the toggle rows use as well.
    paintIcon(p, rect(), BrivoIcon::notificationsOff, mark, 0.5 * kCircle);
  }
};

// A title over a smaller line, as in every row of this screen.
QVBoxLayout* titleAndLine(const QString& title, const QString& line, QWidget* parent) {
  // Created without a parent; the caller must add it to a layout, which then takes ownership. The
  // two texts belong to the given parent widget.
  auto* column = new QVBoxLayout;
  column->setSpacing(2);
  auto* head = new StyledText(
      title, TextStyle{.size = 15, .weight = 500}, [](const AppPalette& p) { return p.ink; },
      parent);
  auto* sub = new StyledText(
      line, TextStyle{.size = 13, .lineHeight = 1.35}, [](const AppPalette& p) { return p.muted; },
      parent);
  column->addWidget(head);
  column->addWidget(sub);
  return column;
}

// The by-value pointer keeps the controller alive while the permission request is open, even if
// the provider builds a new one meanwhile. The wrapper also drops the answer, because the card
// follows the push state instead.
QCoro::Task<> askForPermission(std::shared_ptr<PushController> push) { co_await push->ask(); }

}  // namespace

QString NotificationsScreen::toggleKey(NotificationToggle toggle) {
  // The leading colons select the free function; without them this method would call itself. For
  // done the result is "notifications-toggle-done".
  return QStringLiteral("notifications-toggle-") + ::toggleKey(toggle);
}

NotificationsScreen::NotificationsScreen(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), container_(container) {
  setObjectName(QStringLiteral("NotificationsScreen"));
  scroll_ = fillWithPageScroll(this);

  page_ = new QWidget;
  page_->setAutoFillBackground(false);
  auto* items = new QVBoxLayout(page_);
  items->setContentsMargins(screenListPadding(this));
  items->setSpacing(0);

  refreshButton_ = new RefreshButton([this] { refresh(); });
  refreshButton_->setObjectName(QStringLiteral("notifications-refresh"));
  items->addWidget(new ScreenHeader(
      QStringLiteral("Notifications"),
      QStringLiteral("Brivo only buzzes when you’re not looking at the app, and each kind has its "
                     "own sound."),
      18, page_, refreshButton_));
  items->addSpacing(24);

  auto* permissionBlock = new QWidget(page_);
  permissionBox_ = new QVBoxLayout(permissionBlock);
  permissionBox_->setContentsMargins(0, 0, 0, 0);
  permissionBox_->setSpacing(0);
  items->addWidget(permissionBlock);

  items->addWidget(
      new SectionCaps(QStringLiteral("Tell me when"), QMargins(4, 0, 4, 10), 0.12, page_));

  auto* prefsBlock = new QWidget(page_);
  prefsBox_ = new QVBoxLayout(prefsBlock);
  prefsBox_->setContentsMargins(0, 0, 0, 0);
  prefsBox_->setSpacing(0);
  QList<QWidget*> rows;
  // Fills switches_ as a side effect, which has to happen before the preference subscription below
  // first renders.
  for (NotificationToggle toggle : kNotificationToggles) rows << toggleRow(toggle);
  rows_ = new RowCard(rows, 28, {}, true, prefsBlock);
  rows_->setObjectName(QStringLiteral("notifications-rows"));
  prefsBox_->addWidget(rows_);
  // Shares the box with the rows and the error view; renderPrefs shows one of the three at a time.
  loading_ = new QWidget(prefsBlock);
  auto* loadingBox = new QVBoxLayout(loading_);
  loadingBox->setContentsMargins(0, kLoadingGap, 0, 0);
  loadingBox->addWidget(new LoadingView(loading_));
  prefsBox_->addWidget(loading_);
  items->addWidget(prefsBlock);

  items->addSpacing(16);
  items->addWidget(
      new QuietNote(QStringLiteral("For You sends at most a few a day, and stays quiet overnight."),
                    Qt::AlignLeft, page_));
  items->addStretch(1);
  // The scroll area takes ownership of the page, whose layout should be in place before this call.
  scroll_->setWidget(page_);
  styleThinScrollBar(scroll_->verticalScrollBar());
  addRefreshShortcut(this, [this] { refresh(); });

  // Fire::now runs the callback during the call, so the boxes, rows and switches it touches must
  // already exist. The same holds for the preference subscription below.
  pushSub_ = container.listen(
      pushControllerProvider, [this](const PushState& push) { renderPermission(push.permission); },
      Fire::now);
  prefsSub_ = container.listen(
      notificationPrefsProvider,
      [this](const AsyncValue<NotificationPrefs>& prefs) { renderPrefs(prefs); }, Fire::now);
}

QWidget* NotificationsScreen::toggleRow(NotificationToggle toggle) {
  auto* row = new QWidget;
  row->setObjectName(QStringLiteral("notifications-row-") + ::toggleKey(toggle));
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(16, 14, 16, 14);
  line->setSpacing(14);
  line->addWidget(new SoftCircle(new IconView(iconOf(toggle), 18), kCircle, std::nullopt, row), 0,
                  Qt::AlignVCenter);
  line->addLayout(titleAndLine(toggleTitle(toggle), toggleSubtitle(toggle), row), 1);
  // The initial on position is a placeholder; renderPrefs sets the real value whenever it makes
  // the rows visible.
  auto* control = new BrivoSwitch(true, row);
  // Here the name resolves to this class's own toggleKey, so the switch is
  // "notifications-toggle-done" while its row is "notifications-row-done".
  control->setObjectName(toggleKey(toggle));
  control->setAccessibleName(toggleTitle(toggle));
  control->setAccessibleDescription(toggleSubtitle(toggle));
  // Listens to clicked, not toggled: clicked is not emitted by setChecked, so values written by
  // renderPrefs do not go back to the service as changes.
  connect(control, &QAbstractButton::clicked, this,
          [this, toggle](bool on) { detach(change(toggle, on), "notification toggle"); });
  line->addWidget(control, 0, Qt::AlignVCenter);
  // One element for assistive technologies: the switch speaks for its row.
  row->setFocusProxy(control);
  row->setAccessibleName(toggleTitle(toggle));
  switches_.insert(toggle, control);
  return row;
}

void NotificationsScreen::renderPermission(PushPermission permission) {
  // The push state also changes when registration does. Skipping an equal permission keeps the
  // card, and any focus on its button, from being rebuilt for nothing.
  if (shownPermission_ == permission) return;
  shownPermission_ = permission;
  // Takes index 0 each time because the remaining items move up. The spacing item has no widget,
  // and deleting the null pointer it returns does nothing.
  while (QLayoutItem* item = permissionBox_->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  // The card was deleted with its layout item, so the pointer must not keep its old address.
  permissionCard_ = nullptr;
  // Leaves the box empty; the gap of 24 is added together with the card, so none remains here.
  if (permission == PushPermission::granted) return;

  const PermissionText text = permissionText(permission);
  auto* content = new QWidget;
  auto* line = new QHBoxLayout(content);
  line->setContentsMargins(0, 0, 0, 0);
  line->setSpacing(14);
  line->addWidget(new MutedBell(content), 0, Qt::AlignTop);
  line->addLayout(
      titleAndLine(QString::fromUtf8(text.title), QString::fromUtf8(text.body), content), 1);
  if (text.offersTurnOn) {
    auto* turnOn = new InkPill(
        QStringLiteral("Turn on"),
        [this] {
          // Reads the controller at the press instead of capturing it, since a change of user or
          // gateway replaces it.
          detach(askForPermission(container_.read(pushControllerProvider)), "push permission");
        },
        {.expand = false,
         .height = 36,
         .fontSize = 13,
         .padding = 16,
         .key = QStringLiteral("notifications-turn-on")},
        content);
    line->addWidget(turnOn, 0, Qt::AlignVCenter);
  }
  permissionCard_ = new RowCard({content}, 28, QMargins(16, 16, 16, 16), false);
  permissionCard_->setObjectName(QStringLiteral("notifications-permission"));
  permissionBox_->addWidget(permissionCard_);
  permissionBox_->addSpacing(24);
}

void NotificationsScreen::renderPrefs(const AsyncValue<NotificationPrefs>& prefs) {
  // Removes the previous error view first, so repeated failures do not stack up in the box.
  delete std::exchange(errorView_, nullptr);
  // A held value wins over an error: after a failed refresh the rows stay visible with the last
  // known preferences. The error view appears only when there is nothing to show.
  const NotificationPrefs* held = prefs.valueOrNull();
  rows_->setVisible(held != nullptr);
  loading_->setVisible(!held && !prefs.hasError());
  if (held) {
    // Also brings a switch back after a refused change: the click has already flipped it, and the
    // restored preferences set it to the earlier value.
    for (NotificationToggle toggle : kNotificationToggles)
      switches_.value(toggle)->setChecked(held->valueOf(toggle));
  } else if (prefs.hasError()) {
    errorView_ = new ErrorView(prefs.error(), [this] { refresh(); });
    errorView_->setObjectName(QStringLiteral("notifications-error"));
    prefsBox_->addWidget(errorView_);
  }
}

QCoro::Task<> NotificationsScreen::change(NotificationToggle toggle, bool on) {
  // The screen can be closed while the service answers; the guarded pointer then turns null and no
  // dialog is opened.
  QPointer<QWidget> screen(this);
  auto prefs = container_.read(notificationPrefsProvider);
  // The notifier restores the earlier preferences before it throws, so the switch is already back
  // when the error is shown.
  const auto [failure] = co_await settle(prefs->set(toggle, on));
  if (failure && screen) showError(screen, failure);
}

void NotificationsScreen::refresh() {
  detach(container_.read(notificationPrefsProvider)->refresh(), "notification preferences load");
}

bool NotificationsScreen::event(QEvent* event) {
  // The scroll bar's style is applied once per call, so a theme change needs it applied again.
  if (event->type() == themeChangeEventType()) styleThinScrollBar(scroll_->verticalScrollBar());
  return QWidget::event(event);
}

void NotificationsScreen::paintEvent(QPaintEvent*) {
  // Paints the ground for the whole screen, because the page itself is set not to fill its
  // background.
  QPainter(this).fillRect(rect(), AppPalette::of(this).background);
}

void registerNotificationsScreen(ScreenRegistry& registry) {
  registry.add(ScreenId::notifications,
               [](ProviderContainer& container, const ScreenArgs&) -> QWidget* {
                 return new NotificationsScreen(container);
               });
}
