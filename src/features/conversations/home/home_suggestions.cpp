/*
 * Builds the home screen's drifting row of suggestion chips, with an optional Discover pill ahead
 * of it. Provider changes, a repeating timer and a return to the foreground all lead to rebuild,
 * which gathers the current inputs, has homeSuggestions turn them into chips and replaces the row
 * only when the list differs. A tap goes through one dispatcher that runs a card action, fetches
 * and opens a conversation, pushes a route or emits a chat text. Slow work runs in detached
 * coroutines, which check that the widget still exists before they touch it again. Because a
 * rebuild replaces chip widgets, picture and running state live in the row, keyed by address and
 * chip id, and are applied again to new chips.
 */
#include "features/conversations/home/home_suggestions.h"

#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>

#include "core/auth/auth_token_provider.h"
#include "core/design/app_palette.h"
#include "core/design/brivo_fonts.h"
#include "core/design/brivo_icons.h"
#include "core/design/design_context.h"
#include "core/design/drifting_row.h"
#include "core/design/motion.h"
#include "core/design/text_style.h"
#include "core/di/core_providers.h"
#include "core/errors/detach.h"
#include "core/errors/error_text.h"
#include "core/errors/settle.h"
#include "core/navigation/app_routes.h"
#include "core/navigation/navigator.h"
#include "core/navigation/route_location.h"
#include "core/network/image_stores.h"
#include "core/network/network_providers.h"
#include "core/platform/app_lifecycle.h"
#include "core/remote_config/remote_config.h"
#include "core/widgets/brivo_toast.h"
#include "core/widgets/dialogs.h"
#include "core/widgets/widget_link_context.h"
#include "features/apps/presentation/providers/apps_providers.h"
#include "features/browser/data/frame_cache_manager.h"
#include "features/conversations/presentation/providers/conversations_providers.h"
#include "features/for_you/data/for_you_api.h"
#include "features/for_you/presentation/providers/for_you_providers.h"
#include "features/for_you/presentation/widgets/for_you_action_runner.h"

namespace {

constexpr int kChipHeight = 34;
constexpr int kChipPadding = 12;
// Side of the square for a picture or icon. The size hints and the paint code both use it, so a
// change here keeps measured and drawn widths in step.
constexpr int kArtSize = 16;
constexpr int kFadeWidth = 24;
constexpr QColor kDiscoverSheen{255, 255, 255};

// The page colour fading out towards the row's middle; taps go through.
class SideFade final : public QWidget {
 public:
  SideFade(bool left, QWidget* parent) : QWidget(parent), left_(left) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const QColor page = AppPalette::of(this).background;
    // Same colour at zero alpha, so only the opacity changes along the gradient and not the hue.
    QColor clear = page;
    clear.setAlpha(0);
    QLinearGradient g(0, 0, width(), 0);
    g.setColorAt(0, left_ ? page : clear);
    g.setColorAt(1, left_ ? clear : page);
    p.fillRect(rect(), g);
  }

 private:
  bool left_;
};

}  // namespace

// The enum's numeric value is itself the glyph's code point, so each HomeIcon value has to match a
// character in the icon font.
void paintHomeIcon(QPainter& painter, const QRectF& box, HomeIcon icon, const QColor& color,
                   qreal size) {
  paintIconGlyph(painter, box, char32_t(icon), color, size);
}

const Provider<FileStore> pillArtCacheManagerProvider([](Ref& ref) {
  auto tokens = ref.watch(authTokenProvider);
  auto files = std::make_shared<AuthedFrameFileService>(
      ref.watch(httpClientProvider),
      [tokens](bool force) -> QCoro::Task<std::optional<QString>> {
        return tokens->idToken(force);
      },
      QUrl(*ref.watch(apiBaseUrlProvider)), ref.watch(clockProvider));
  // The name serves twice: as the store's name and as its folder under the image root.
  const QString name = QString::fromLatin1(kPillArtStore);
  return std::make_shared<FileStore>(name, *ref.watch(imageStoreRootProvider) + '/' + name,
                                     kPillArtRules, std::move(files), ref.watch(clockProvider));
});

// ---------------------------------------------------------------------------------------------

DiscoverPill::DiscoverPill(QWidget* parent)
    : Tappable(parent), sweep_(new ClockAnimation(this, kSweep)) {
  setObjectName(QStringLiteral("home-suggestion-discover"));
  setAccessibleName(QStringLiteral("Open Discover"));
  setText(QStringLiteral("Discover"));
  connect(sweep_, &ClockAnimation::valueChanged, this, qOverload<>(&QWidget::update));
  // Half way is the resting position, so a pill painted before any sweep starts shows its band in
  // the middle.
  sweep_->setValue(0.5);
}

qreal DiscoverPill::bandPosition() const { return sweep_->value(); }

// Padding on both sides, the icon, a 6 px gap and the text: a 60 px wide text gives 24 + 16 + 6 +
// 60 = 106 px. paintEvent lays out with the same numbers and font, so change them together.
QSize DiscoverPill::sizeHint() const {
  QFont font = TextStyle{.size = 14, .weight = 500}.font();
  const int text = QFontMetrics(font).horizontalAdvance(QStringLiteral("Discover"));
  return {kChipPadding * 2 + kArtSize + 6 + text, kChipHeight};
}

// Brings the sweep in line with visibility and the animation setting, both read afresh here. The
// show, hide and change handlers can therefore all call it without saying what changed.
void DiscoverPill::syncSweep() {
  if (animationsDisabled(this) || !isVisible()) {
    sweep_->stop();
    sweep_->setValue(0.5);
    return;
  }
  // A sweep already under way is left alone, so a palette change does not make the band jump.
  if (!sweep_->isAnimating()) sweep_->repeat();
}

void DiscoverPill::showEvent(QShowEvent* event) {
  Tappable::showEvent(event);
  syncSweep();
}

void DiscoverPill::hideEvent(QHideEvent* event) {
  Tappable::hideEvent(event);
  syncSweep();
}

void DiscoverPill::changeEvent(QEvent* event) {
  Tappable::changeEvent(event);
  if (event->type() == QEvent::StyleChange || event->type() == QEvent::PaletteChange) syncSweep();
}

void DiscoverPill::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const AppPalette pal = AppPalette::of(this);
  // Inset by half of the 1.5 px pen, so the border's outer edge stays inside the widget instead of
  // being cut off.
  const QRectF box = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
  const QPainterPath shape = stadiumPath(box);
  p.fillPath(shape, pal.card);
  // The band: a soft light stripe a third of the pill wide, crossing it once a sweep. Light in
  // both themes: the light theme's primary ink made it a grey smear, frozen where animations rest.
  const qreal bandWidth = box.width() / 3;
  // At 0 the band lies just outside the left edge and at 1 just outside the right, so the repeat
  // has no visible jump. For a box 96 wide the band is 32: position 0.5 gives left - 32 + 0.5 *
  // 128 = left + 32, the middle third.
  const qreal x = box.left() - bandWidth + bandPosition() * (box.width() + bandWidth);
  QLinearGradient band(x, 0, x + bandWidth, 0);
  QColor light = kDiscoverSheen;
  light.setAlphaF(0);
  band.setColorAt(0, light);
  light.setAlphaF(0.16);
  band.setColorAt(0.5, light);
  light.setAlphaF(0);
  band.setColorAt(1, light);
  p.save();
  // The band is a plain rectangle fill, so the clip keeps it within the rounded ends. The border,
  // icon and label come after restore and lie on top of it.
  p.setClipPath(shape);
  p.fillRect(box, band);
  p.restore();
  paintInk(p, shape, pal.ink);
  p.setPen(QPen(pal.primary, 1.5));
  p.drawPath(shape);
  const QRectF icon(kChipPadding, (height() - kArtSize) / 2.0, kArtSize, kArtSize);
  paintIcon(p, icon, BrivoIcon::sparkles, pal.primary, kArtSize);
  p.setPen(pal.ink);
  p.setFont(TextStyle{.size = 14, .weight = 500}.font());
  p.drawText(QRectF(icon.right() + 6, 0, width() - icon.right() - 6 - kChipPadding, height()),
             Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("Discover"));
}

// ---------------------------------------------------------------------------------------------

HomeSuggestionChip::HomeSuggestionChip(const HomeSuggestion& suggestion, QWidget* parent)
    : Tappable(parent), suggestion_(suggestion) {
  setText(suggestion.label);
  setAccessibleName(suggestion.label);
}

// The picture's square is reserved in sizeHint whether or not there is a picture, so a repaint is
// enough and the row's layout does not move.
void HomeSuggestionChip::setArt(const QImage& art) {
  art_ = art;
  update();
}

QSize HomeSuggestionChip::sizeHint() const {
  // Measured as drawn (fractional widths, rounded up), so a label with room is never cut.
  const QFont font = TextStyle{.size = 14}.font();
  // The extra pixel in the width below gives the label slack against rounding. A text 100.3 px
  // wide counts as 101, the chip becomes 24 + 16 + 6 + 101 + 1 = 148, and paintEvent is left with
  // 102 px for the label. At the 280 px cap the label gets 234 px and longer text is elided.
  const int text = qCeil(QFontMetricsF(font).horizontalAdvance(suggestion_.label));
  return {std::min(kMaxWidth, kChipPadding * 2 + kArtSize + 6 + text + 1), kChipHeight};
}

void HomeSuggestionChip::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const AppPalette pal = AppPalette::of(this);
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  const QPainterPath shape = stadiumPath(box);
  p.fillPath(shape, pal.card);
  p.setPen(QPen(pal.hairline, 1));
  p.drawPath(shape);
  paintInk(p, shape, pal.ink);
  const QColor tint = suggestion_.accented ? pal.ink : pal.muted;
  const QRectF art(kChipPadding, (height() - kArtSize) / 2.0, kArtSize, kArtSize);
  // The tinted copy is scaled to device pixels before colouring, within 32 by 32 at a pixel ratio
  // of 2, so it stays sharp on dense screens. art_ itself stays untouched, which lets the tint
  // follow the palette on each paint.
  if (!art_.isNull() && suggestion_.image && suggestion_.image->tint) {
    // A tinted picture is a shape drawn in the chip's colour.
    QImage shape = art_.scaled(art.size().toSize() * devicePixelRatio(), Qt::KeepAspectRatio,
                               Qt::SmoothTransformation)
                       .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter tinter(&shape);
    // SourceIn keeps the picture's alpha and replaces its colours, so only the alpha channel of a
    // tinted picture matters.
    tinter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    tinter.fillRect(shape.rect(), tint);
    // Painting on the image has to be finished before the image is drawn from.
    tinter.end();
    p.drawImage(art, shape);
  } else if (!art_.isNull()) {
    p.save();
    p.setClipPath(roundedPath(art, 4));
    p.drawImage(art, art_);
    p.restore();
  } else {
    // While loading, after a failure and without a picture: the icon.
    paintHomeIcon(p, art, suggestion_.icon, tint, kArtSize);
  }
  p.setPen(pal.ink);
  const QFont font = TextStyle{.size = 14}.font();
  p.setFont(font);
  const QRectF label(art.right() + 6, 0, width() - art.right() - 6 - kChipPadding, height());
  p.drawText(label, Qt::AlignVCenter | Qt::AlignLeft,
             QFontMetricsF(font).elidedText(suggestion_.label, Qt::ElideRight, label.width()));
}

// ---------------------------------------------------------------------------------------------

HomeSuggestions::HomeSuggestions(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), container_(container) {
  setObjectName(QStringLiteral("home-suggestions"));
  setAccessibleName(QStringLiteral("Suggested actions"));
  setAttribute(Qt::WA_TranslucentBackground);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(16, 4, 0, 4);
  row->setSpacing(8);
  // The fades are children but not layout items; place() positions them by hand over the row's
  // edges.
  fadeLeft_ = new SideFade(true, this);
  fadeLeft_->setObjectName(QStringLiteral("home-suggestions-fade-left"));
  fadeRight_ = new SideFade(false, this);
  fadeRight_->setObjectName(QStringLiteral("home-suggestions-fade-right"));

  // The changed value is ignored: rebuild reads every input again, so one handler serves all the
  // providers.
  const auto again = [this](const auto&) { rebuild(); };
  subscriptions_.push_back(container_.listen(forYouProvider, again));
  subscriptions_.push_back(container_.listen(meetingInvitesProvider, again));
  subscriptions_.push_back(container_.listen(appsProvider, again));
  subscriptions_.push_back(container_.listen(waPillsProvider, again));
  subscriptions_.push_back(container_.listen(discoverButtonOnProvider, again));
  // An expired pill or card leaves the row at the next reading of the time.
  clockTick_ = container_.read(clockProvider)->repeating(kClockEvery, [this] { rebuild(); });
  connect(container_.read(appLifecycleProvider).get(), &AppLifecycle::stateChanged, this,
          [this](AppLifecycleState state) {
            if (state == AppLifecycleState::resumed) rebuild();
          });
  // Comes after the fades are created, because rebuild reaches place(), which dereferences both.
  rebuild();
}

HomeSuggestions::~HomeSuggestions() = default;

void HomeSuggestions::syncDiscover() {
  const bool on = *container_.read(discoverButtonOnProvider);
  // Nothing to do when the pill's presence already matches the switch, which is the usual case on
  // a timer rebuild.
  if (on == (discover_ != nullptr)) return;
  if (on) {
    discover_ = new DiscoverPill;
    connect(discover_, &QAbstractButton::clicked, this, [this] {
      if (Navigator* navigator = Navigator::of(this))
        navigator->push(QStringLiteral("/discover"));
      else
        container_.read(navigatorProvider)->push(QStringLiteral("/discover"));
    });
    // Index 0 keeps the pill ahead of the drifting row, even when the row was added first.
    static_cast<QHBoxLayout*>(layout())->insertWidget(0, discover_);
  } else {
    delete discover_;
    discover_ = nullptr;
  }
  // Needed here as well as in rebuild, which returns before its own showRow call when the chips
  // are unchanged. Without it, a switched pill would leave the left fade where it was.
  showRow();
}

// The row is shown if it has the pill or at least one chip. Otherwise it is hidden at height 0;
// the 8 px added when shown match the layout's 4 px margins above and below.
void HomeSuggestions::showRow() {
  const bool shown = discover_ || !chips_.isEmpty();
  setVisible(shown);
  setFixedHeight(shown ? kChipHeight + 8 : 0);
  place();
}

void HomeSuggestions::rebuild() {
  // The Discover switch is read on every build, as the chips' inputs are.
  syncDiscover();
  const AsyncValue<ForYouDeck> deck = container_.readState(forYouProvider);
  const AsyncValue<QList<ConnectedApp>> apps = container_.readState(appsProvider);
  const AsyncValue<int> invites = container_.readState(meetingInvitesProvider);
  const AsyncValue<std::optional<WhatsAppLink>> whatsApp = container_.readState(waPillsProvider);
  // Turns a state without a value into nullopt, so homeSuggestions can tell "not known" from a
  // known but empty list or a count of zero.
  const auto known = [](const auto& value) {
    using T = std::decay_t<decltype(*value.valueOrNull())>;
    return value.hasValue() ? std::optional<T>(value.value()) : std::nullopt;
  };
  // The WhatsApp state already wraps an optional, so it is flattened instead of going through
  // known: no value yet and a value without a link both become nullopt.
  HomeSuggestionInputs inputs{.deck = known(deck),
                              .now = container_.read(clockProvider)->now(),
                              .apps = known(apps),
                              .meetingInvites = known(invites),
                              .whatsApp = whatsApp.hasValue() ? whatsApp.value() : std::nullopt};
  QList<HomeSuggestion> chips = homeSuggestions(inputs);
  // An unchanged list keeps the existing row, so the 30-second reading does not restart its drift.
  // With no chips row_ is null and the rest runs again, which only refreshes the height and the
  // fades.
  if (row_ && chips == chips_) return;
  chips_ = std::move(chips);
  delete row_;
  // Cleared at once, since row_ stays null when the new list is empty and the next rebuild tests
  // and deletes it.
  row_ = nullptr;
  showRow();
  if (!chips_.isEmpty()) {
    row_ = new DriftingRow(
        int(chips_.size()),
        [this](int index, bool original) -> QWidget* {
          // A copy, which the click handler also captures, so a tap acts on the suggestion this
          // widget shows and not on whatever chips_ holds by then.
          const HomeSuggestion chip = chips_.value(index);
          std::optional<QUrl> art;
          if (chip.image)
            art = pillArtAddress(*container_.read(apiBaseUrlProvider), chip.image->url);
          auto* view = new HomeSuggestionChip(chip);
          // A chip rebuilt while its card action runs starts out disabled; showRunning enables it
          // again when the run ends.
          view->setEnabled(!running_.contains(chip.id));
          connect(view, &QAbstractButton::clicked, this, [this, chip] { tap(chip); });
          showArt(view, art);
          // Only the original gets the object name, so a lookup by name does not hit one of the
          // drifting copies.
          if (original) view->setObjectName(QStringLiteral("home-suggestion-") + chip.id);
          return view;
        },
        DriftingRowOptions{.verticalPadding = 0, .enabled = !animationsDisabled(this)});
    static_cast<QHBoxLayout*>(layout())->addWidget(row_, 1);
  }
  place();
}

void HomeSuggestions::showArt(HomeSuggestionChip* chip, const std::optional<QUrl>& address) {
  if (!address) return;
  // A hit may be a null image, meaning still loading or failed. Setting it leaves the icon in
  // place and asks for nothing again.
  if (const auto known = art_.constFind(*address); known != art_.cend()) {
    chip->setArt(*known);
    return;
  }
  // The null entry goes in before the fetch starts, so further copies of the chip with the same
  // address find it and do not start a second download.
  art_.insert(*address, QImage());
  detach(fetchArt(*address), "pill picture");
}

// Takes the address by value because the coroutine outlives the caller's reference.
QCoro::Task<> HomeSuggestions::fetchArt(QUrl address) {
  QPointer self(this);
  auto store = container_.read(pillArtCacheManagerProvider);
  QImage image;
  try {
    const QString path = co_await store->getFile(address.toString());
    image = QImage(path);
  } catch (const std::exception& e) {
    // The chip keeps its icon; nothing else needs to know.
    qDebug().noquote() << "[home] pill picture not loaded:" << errorText(e);
  }
  // A file that cannot be decoded ends here like a failed download: the null entry stays in art_
  // and the icon remains.
  if (!self || image.isNull()) co_return;
  art_.insert(address, image);
  const QString base = *container_.read(apiBaseUrlProvider);
  // Chips are looked up again by address instead of being remembered, because a rebuild may have
  // replaced them during the download and several copies can show the same picture.
  for (HomeSuggestionChip* chip : findChildren<HomeSuggestionChip*>()) {
    const auto& served = chip->suggestion().image;
    if (served && pillArtAddress(base, served->url) == address) chip->setArt(image);
  }
}

// Marks the chip as running for the whole action, then clears the mark. The id is kept instead of
// a widget pointer, so the right chips are enabled again even if the row was rebuilt meanwhile.
QCoro::Task<> HomeSuggestions::runCardAction(QString chipId, ForYouCard card, ForYouAction action) {
  QPointer self(this);
  running_.insert(chipId);
  showRunning(chipId);
  // Holds the pill until the run is over, a thread it opened closed again included.
  co_await runForYouAction(std::make_shared<WidgetLinkContext>(this, container_), std::move(card),
                           std::move(action));
  if (!self) co_return;
  running_.remove(chipId);
  showRunning(chipId);
}

void HomeSuggestions::showRunning(const QString& chipId) {
  for (HomeSuggestionChip* chip : findChildren<HomeSuggestionChip*>())
    if (chip->suggestion().id == chipId) chip->setEnabled(!running_.contains(chipId));
}

void HomeSuggestions::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  place();
}

void HomeSuggestions::place() {
  // QRect::right() is the last column inside the pill, hence the + 1: a pill at x 16 and 100 wide
  // has right() 115, and the fade starts at 116.
  const int left = discover_ ? discover_->geometry().right() + 1 : 0;
  fadeLeft_->setGeometry(left, 0, kFadeWidth, height());
  fadeRight_->setGeometry(width() - kFadeWidth, 0, kFadeWidth, height());
  // A row made by rebuild is a newer sibling and would stack above the fades, so they are raised
  // on every placement.
  fadeLeft_->raise();
  fadeRight_->raise();
}

// The first matching branch decides what happens, so a suggestion with both a card and an action
// never reaches its route or text. Returning early, because a fetch or this chip's action is still
// running, also skips the tapPill call at the end.
void HomeSuggestions::tap(const HomeSuggestion& s) {
  const bool opens = s.opensDrafts || s.opensMeetings || s.opensWhatsApp;
  if (opens && busy_) return;
  const bool fromPill = s.pill.has_value();
  if (s.card && s.action) {
    if (running_.contains(s.id)) return;
    detach(runCardAction(s.id, *s.card, *s.action), "home card action");
  } else if (s.opensDrafts) {
    // The lambda below holds its own copy of the actions object, as the fetch can go on after tap
    // has returned.
    auto chips = container_.read(homeChipActionsProvider);
    detach(openConversation([chips] { return chips->openDrafts(); },
                            QString::fromUtf8(kNoDraftsText), fromPill, false),
           "open drafted replies");
  } else if (s.opensMeetings) {
    auto chips = container_.read(homeChipActionsProvider);
    detach(openConversation([chips] { return chips->openMeetingInvites(); },
                            QString::fromUtf8(kNoInvitesText), fromPill, false),
           "open meeting invites");
  } else if (s.opensWhatsApp) {
    auto chips = container_.read(homeChipActionsProvider);
    detach(openConversation([chips] { return chips->catchUpOnWhatsApp(); },
                            QString::fromUtf8(kNothingOnWhatsAppText), fromPill, true),
           "open WhatsApp catch-up");
  } else if (s.route) {
    if (Navigator* navigator = Navigator::of(this))
      navigator->push(*s.route);
    else
      container_.read(navigatorProvider)->push(*s.route);
  } else if (s.text) {
    emit chatStarted(*s.text, s.pill ? std::optional(s.pill->id) : std::nullopt);
  }
  // Reached once for each pill tap that was not turned away, after its action has been started but
  // not necessarily finished.
  if (fromPill) container_.read(homeChipActionsProvider)->tapPill(s.pill->id);
}

// Runs fetch for a conversation id and pushes its thread. busy_ is held from here until the push
// or an early exit, and every exit with the widget still alive has to clear it, or the chips that
// open conversations would stop responding.
QCoro::Task<> HomeSuggestions::openConversation(
    std::function<QCoro::Task<std::optional<QString>>()> fetch, QString emptyText,
    bool refreshAfter, bool whatsApp) {
  if (busy_) co_return;
  busy_ = true;
  QPointer self(this);
  Navigator* navigator = Navigator::of(this);
  std::shared_ptr<Navigator> shared;
  if (!navigator) {
    // Held in a local so that the raw pointer to the fallback navigator stays valid across the
    // wait.
    shared = container_.read(navigatorProvider);
    navigator = shared.get();
  }
  const auto [found, failure] = co_await settle(fetch);
  if (!self) co_return;
  // Comes before the outcome is examined, so the WhatsApp state is reloaded after a failure or an
  // empty result too.
  if (whatsApp) container_.read(homeChipActionsProvider)->reloadWhatsApp();
  if (failure) {
    showError(this, failure);
    busy_ = false;
    co_return;
  }
  const std::optional<QString> id = *found;
  // A missing id and an empty one both mean there is nothing to open, which gets an information
  // toast and not an error.
  if (!id || id->isEmpty()) {
    BrivoToast::show(this, emptyText, ToastKind::info);
    busy_ = false;
    co_return;
  }
  // Only the path is compared, so a home location with query parameters still counts as home.
  if (RouteLocation::parse(navigator->location()).path != QLatin1String("/")) {
    // The user left home meanwhile: what they went to stays on screen.
    busy_ = false;
    co_return;
  }
  navigator->push(AppRoutes::thread(*id));
  // The open action ends with the push, whether or not the thread ever shows: a chip waiting for
  // the thread to close could stay dead for as long as home lives.
  busy_ = false;
  if (refreshAfter) refreshWhenClosed(*id);
}

// Waits for the open conversation to become this one and then something else. With id "a", the
// sequence none, "a", none sets threadSeen_ at the second value and refreshes at the third.
// Assigning threadClosed_ replaces the watch of an earlier thread, so one thread is watched at a
// time.
void HomeSuggestions::refreshWhenClosed(const QString& conversationId) {
  // The pushed thread is closed once it is no longer the open conversation.
  threadSeen_ = false;
  threadClosed_ = container_.listen(
      openConversationIdProvider, [this, conversationId](const std::optional<QString>& open) {
        if (open == conversationId) {
          threadSeen_ = true;
          return;
        }
        // Changes that arrive before the thread has opened are not its closing, so they must not
        // trigger the refresh.
        if (!threadSeen_) return;
        detach(container_.read(forYouProvider)->refresh(), "refresh the deck");
        // The subscription is closed from the event loop, not from inside its own callback, so the
        // handler is not torn down while it is still running.
        QMetaObject::invokeMethod(
            this, [this] { threadClosed_.close(); }, Qt::QueuedConnection);
      });
}
