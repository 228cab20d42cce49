// The home bar: the wordmark, the connect shortcuts and the announcement.
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <algorithm>

#include "core/design/app_palette.h"
#include "core/design/brand.h"
#include "core/design/design_context.h"
#include "core/design/mascot_orb.h"
#include "core/design/pills.h"
#include "core/design/styled_text.h"
#include "core/design/text_style.h"
#include "core/errors/detach.h"
#include "core/errors/settle.h"
#include "core/navigation/app_routes.h"
#include "core/navigation/navigator.h"
#include "core/widgets/brivo_toast.h"
#include "core/widgets/dialogs.h"
#include "core/widgets/thin_scroll_bar.h"
#include "features/announcements/presentation/providers/announcement_provider.h"
#include "features/apps/presentation/providers/apps_gateway.h"
#include "features/apps/shortcuts/home_shortcuts_provider.h"
#include "features/apps/shortcuts/open_shortcut.h"
#include "features/browser/presentation/providers/browser_frame_provider.h"
#include "features/browser/presentation/providers/browser_providers.h"
#include "features/browser/presentation/widgets/live_task_card.h"
#include "features/calls/domain/call_request.h"
#include "features/calls/parts/call_question.h"
#include "features/calls/presentation/providers/call_mode_provider.h"
#include "features/conversations/composer/chat_call_composer.h"
#include "features/conversations/composer/thread_composer.h"
#include "features/conversations/home/delivering_to.h"
#include "features/conversations/home/home_parts.h"
#include "features/conversations/home/home_suggestions.h"
#include "features/conversations/home/new_chat_view.h"
#include "features/conversations/presentation/providers/conversations_providers.h"
#include "features/conversations/presentation/providers/home_providers.h"
#include "features/conversations/presentation/providers/new_chat_provider.h"
#include "features/conversations/presentation/providers/thread_provider.h"
#include "features/conversations/thread/thread_frame.h"
#include "features/conversations/thread/thread_list_model.h"
#include "features/conversations/thread/thread_view.h"
#include "features/settings/presentation/providers/settings_lists.h"
#include "features/settings/presentation/widgets/routine_form.h"
#include "features/tasks/presentation/providers/browser_task_provider.h"
#include "records/step_narration.h"

namespace {

constexpr int kWordmarkHeight = 22;
constexpr int kEndGap = 8;

}  // namespace

// Takes the centred spot first, then shifts left by just as much as the wordmark reaches past the
// free end. With a bar of 360 and a wordmark of 100, the centred x is 130. An end group of 124
// leaves 360 - 16 - 124 - 6 = 214 free, the wordmark would end at 230, and so it moves 16 left to
// 114.
int HomeTopBarLayout::wordmarkX(int barWidth, int wordmarkWidth, int endWidth) {
  const int centred = (barWidth - wordmarkWidth) / 2;
  // An end width of 0 means an empty group, so no gap is kept for it and just the padding counts.
  const int freeEnd =
      endWidth > 0 ? barWidth - kEndPadding - endWidth - kGap : barWidth - kEndPadding;
  const int overlap = centred + wordmarkWidth - freeEnd;
  if (overlap <= 0) return centred;
  // The left reserve is applied last and so wins over the gap: an end group of 200 in the same bar
  // asks for 38, and the result is 72.
  return std::max(kLeftReserve, centred - overlap);
}

// ---------------------------------------------------------------------------------------------

HomeTopCircle::HomeTopCircle(BrivoIcon icon, const QString& label, bool dot, QWidget* parent)
    : Tappable(parent), icon_(icon), dot_(dot) {
  setAccessibleName(label);
  setToolTip(label);
  setFixedSize(kSize, kSize);
}

// Changes the painting alone. The spoken name and the tooltip come from setLabel, so a caller that
// wants both to tell the same state sets both.
void HomeTopCircle::setDot(bool dot) {
  dot_ = dot;
  update();
}

void HomeTopCircle::setLabel(const QString& label) {
  setAccessibleName(label);
  setToolTip(label);
}

void HomeTopCircle::setImage(const QImage& image) {
  image_ = image;
  update();
}

// Paints from back to front: glass, outline, ink, then the picture or the icon, and the dot on top
// of them all.
void HomeTopCircle::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const AppPalette pal = AppPalette::of(this);
  QPainterPath circle;
  // The half pixel inset keeps the 1 px outline, which is centred on the path, inside the widget's
  // edge.
  circle.addEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
  QColor glass = pal.card;
  glass.setAlphaF(0.85);
  p.fillPath(circle, glass);
  p.setPen(QPen(pal.hairline, 1));
  p.drawPath(circle);
  paintInk(p, circle, pal.ink);
  if (!image_.isNull()) {
    // The clip has to end before the dot is drawn: the dot sits in the top right corner, partly
    // outside the circle, and would be cut off.
    p.save();
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setClipPath(circle);
    // Cropped to the circle: the picture covers it, centred.
    const QSizeF cover =
        QSizeF(image_.size()).scaled(QSizeF(size()), Qt::KeepAspectRatioByExpanding);
    // A picture of 72 by 36 in the 36 px button keeps its size and starts at x = (36 - 72) / 2 =
    // -18, so 18 px are cropped on each side.
    p.drawImage(
        QRectF(QPointF((width() - cover.width()) / 2, (height() - cover.height()) / 2), cover),
        image_);
    p.restore();
  } else {
    paintIcon(p, QRectF(rect()), icon_, pal.ink, 18);
  }
  if (dot_) {
    p.setPen(Qt::NoPen);
    p.setBrush(pal.danger);
    p.drawEllipse(QRectF(width() - 10, 1, 9, 9));
  }
}

// ---------------------------------------------------------------------------------------------

HomeTopBar::HomeTopBar(ProviderContainer& container, QWidget* parent)
    : QWidget(parent),
      container_(container),
      wordmark_(new BrivoWordmark(kWordmarkHeight, this)),
      end_(new QWidget(this)),
      announcement_(new HomeTopCircle(BrivoIcon::sparkles, {}, false)) {
  setObjectName(QStringLiteral("home-top-bar"));
  home_parts::transparent(this);
  home_parts::transparent(end_);
  setFixedHeight(HomeTopBarLayout::kHeight + HomeTopBarLayout::kBelowInset);
  auto* row = new QHBoxLayout(end_);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(kEndGap);
  // The connect shortcuts stand before the announcement.
  announcement_->setObjectName(QStringLiteral("home-announcement"));
  connect(announcement_, &QAbstractButton::clicked, this, &HomeTopBar::announcementTapped);
  // The button was made without a parent; adding it to this row hands it to end_. It must be in
  // the row before renderShortcuts runs, which inserts the tiles at its index.
  row->addWidget(announcement_);
  announcementSub_ = container_.listen(
      announcementProvider,
      [this](const AsyncValue<std::optional<Announcement>>&) { renderAnnouncement(); });
  // Draws the present value, while the listener above handles later changes. The row must exist by
  // now, since place() measures the layout of end_.
  renderAnnouncement();
  shortcutsSub_ =
      container_.listen(homeShortcutsProvider, [this](const HomeShortcuts&) { renderShortcuts(); });
  renderShortcuts();
}

// Rebuilds the tiles only when the ids or their order differ from what is shown, so other
// notifications leave the present buttons alone.
void HomeTopBar::renderShortcuts() {
  const HomeShortcuts shown = container_.readState(homeShortcutsProvider);
  QStringList ids;
  for (const ShortcutApp& app : shown.apps) ids << app.id;
  if (ids == shortcutIds_) return;
  shortcutIds_ = ids;
  auto* row = static_cast<QHBoxLayout*>(end_->layout());
  for (HomeTopCircle* old : shortcuts_) {
    // The old tile leaves the layout at once, so place() doesn't measure it, but is deleted later:
    // a tile whose own click led here must outlive its handler.
    row->removeWidget(old);
    old->hide();
    old->deleteLater();
  }
  shortcuts_.clear();
  for (const ShortcutApp& app : shown.apps) {
    const BrivoIcon icon = app.id == QLatin1String(ShortcutApp::kTrustedPeople)   ? BrivoIcon::group
                           : app.id == QLatin1String(ShortcutApp::kCallAssistant) ? BrivoIcon::call
                                                                                  : BrivoIcon::link;
    auto* tile = new HomeTopCircle(icon, QStringLiteral("Connect ") + app.title, false);
    tile->setObjectName(QStringLiteral("home-shortcut-") + app.id);
    // A missing logo keeps the icon.
    if (app.asset) tile->setImage(QImage(QStringLiteral(":/") + *app.asset));
    // The app and the since value are captured by copy, because the state read above is gone by
    // the time of a tap.
    connect(tile, &QAbstractButton::clicked, this,
            [this, app, since = shown.since] { openHomeShortcut(this, container_, app, since); });
    // Inserting at the announcement's index puts each tile directly before it, which keeps the
    // order of the list: A, then A B, with the announcement last.
    row->insertWidget(row->indexOf(announcement_), tile);
    // Shown now, so the end group is measured with it.
    tile->show();
    shortcuts_.append(tile);
  }
  place();
}

// Two things hide the button: no value from the provider yet, or a value that holds no
// announcement.
void HomeTopBar::renderAnnouncement() {
  const AsyncValue<std::optional<Announcement>> value = container_.readState(announcementProvider);
  const std::optional<Announcement>* current = value.valueOrNull();
  const bool shown = current && current->has_value();
  announcement_->setVisible(shown);
  if (shown) {
    const Announcement& a = **current;
    announcement_->setLabel(a.tapped ? a.label : a.label + QStringLiteral(", new"));
    announcement_->setDot(!a.tapped);
    // The sparkle stands in until the icon arrives, and for good when it cannot be had.
    if (a.iconUrl != iconAddress_) {
      // Stored before the fetch starts, because fetchIcon compares against it. A change to the
      // tapped flag alone keeps the address, so the picture stays and isn't fetched again.
      iconAddress_ = a.iconUrl;
      announcement_->setImage({});
      detach(fetchIcon(a.iconUrl), "announcement icon");
    }
  }
  place();
}

// Takes the address by value, since the coroutine runs on after the caller's announcement is gone.
// The guarded pointer covers a bar destroyed during the wait. If icon A is asked for and then icon
// B, a late A no longer matches iconAddress_ and is dropped.
QCoro::Task<> HomeTopBar::fetchIcon(QString address) {
  QPointer self(this);
  const std::shared_ptr<AnnouncementImage> image = container_.read(announcementImageProvider);
  const QImage icon = co_await (*image)(address);
  // A newer announcement asked for its own icon meanwhile.
  if (!self || address != iconAddress_) co_return;
  announcement_->setImage(icon);
}

QSize HomeTopBar::sizeHint() const {
  return {360, HomeTopBarLayout::kHeight + HomeTopBarLayout::kBelowInset};
}

void HomeTopBar::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  place();
}

// Positions both children by hand, as the bar itself has no layout. It must run after each change
// to the end group's content as well as on resize, because the wordmark's place depends on the
// group's width.
void HomeTopBar::place() {
  const int top = HomeTopBarLayout::kBelowInset + safeAreaInsets(this).top();
  const int h = HomeTopBarLayout::kHeight;
  const QSize endSize = end_->layout()->sizeHint();
  // isVisibleTo ignores whether the window is on screen yet, so the first placement already counts
  // the announcement. Without it and without tiles the width is 0, which also frees the gap beside
  // the wordmark.
  const int endWidth =
      announcement_->isVisibleTo(end_) || !shortcuts_.isEmpty() ? endSize.width() : 0;
  // Two circles of 36 with 8 between them are 80 wide, so in a bar of 360 the group starts at 360
  // - 16 - 80 = 264. At 36 high it sits 4 px down in the 44 px row.
  end_->setGeometry(HomeTopBarLayout::endX(width(), endWidth), top + (h - endSize.height()) / 2,
                    endWidth, endSize.height());
  const QSize mark = wordmark_->sizeHint();
  wordmark_->setGeometry(HomeTopBarLayout::wordmarkX(width(), mark.width(), endWidth),
                         top + (h - mark.height()) / 2, mark.width(), mark.height());
}
