/*
 * Shows the user's invite and lets them copy or share its link. A subscription to the invite
 * provider feeds render, which picks the text of the code line and decides which controls are
 * available. Copying and sharing run as detached coroutines that may outlast the screen, so they
 * take what they need before waiting and afterwards reach the screen only through a QPointer. If
 * sharing fails, the link is copied instead, along the same path as the copy button.
 */
#include "features/invite/presentation/screens/invite_screen.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "core/design/app_theme.h"
#include "core/design/bits.h"
#include "core/design/brivo_icons.h"
#include "core/design/page_header.h"
#include "core/design/pills.h"
#include "core/design/styled_text.h"
#include "core/design/surfaces.h"
#include "core/errors/app_exception.h"
#include "core/errors/detach.h"
#include "core/navigation/screen_registry.h"
#include "core/platform/clipboard.h"
#include "core/widgets/brivo_toast.h"
#include "core/widgets/dialogs.h"
#include "core/widgets/page_layout.h"
#include "core/widgets/text_action.h"
#include "core/widgets/thin_scroll_bar.h"
#include "features/invite/presentation/providers/invite_providers.h"

namespace {

constexpr auto kPreparing = "Preparing your link…";
constexpr auto kReadyWithoutCode = "Your link is ready";

QWidget* gap(int height, QWidget* parent) {
  auto* space = new QWidget(parent);
  space->setFixedHeight(height);
  return space;
}

}  // namespace

// Code line ------------------------------------------------------------------------------------

InviteCodeLine::InviteCodeLine(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("invite-link"));
  setAttribute(Qt::WA_TranslucentBackground);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// Hides QWidget's own show() for callers of this class. isCode picks the look, large and spaced in
// ink or small and muted, and not just the meaning.
void InviteCodeLine::show(const QString& text, bool isCode) {
  text_ = text;
  isCode_ = isCode;
  // The full text, even when the painted line is cut short.
  setAccessibleName(text);
  // The two looks differ in font size and so in height, and the vertical policy is fixed: without
  // this the layout would keep the old height.
  updateGeometry();
  update();
}

QFont InviteCodeLine::lineFont() const {
  QFont font;
  // Tried in order; the style hint below lets Qt choose another fixed-width font if none of them
  // is installed.
  font.setFamilies({QStringLiteral("monospace"), QStringLiteral("Menlo"),
                    QStringLiteral("Roboto Mono"), QStringLiteral("Courier")});
  font.setStyleHint(QFont::Monospace);
  setLogicalPixelSize(font, isCode_ ? 20 : 15);
  font.setLetterSpacing(QFont::AbsoluteSpacing, isCode_ ? 2 : 0);
  return font;
}

QColor InviteCodeLine::currentColor() const {
  const AppPalette palette = AppPalette::of(this);
  return isCode_ ? palette.ink : palette.muted;
}

QString InviteCodeLine::shownText() const {
  // Cut to the present width at each call, so a resize brings back as much of the text as then
  // fits.
  return QFontMetricsF(lineFont()).elidedText(text_, Qt::ElideRight, width());
}

QSize InviteCodeLine::sizeHint() const {
  const QFontMetricsF fm(lineFont());
  // Measures the whole text, not the cut one, and rounds up so that a fraction of a pixel doesn't
  // shorten it.
  return {qCeil(fm.horizontalAdvance(text_)), qCeil(fm.height())};
}

// A width of 0 lets the layout squeeze the line, so a long error message is elided instead of
// forcing the page wider.
QSize InviteCodeLine::minimumSizeHint() const { return {0, sizeHint().height()}; }

void InviteCodeLine::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::TextAntialiasing);
  p.setFont(lineFont());
  p.setPen(currentColor());
  p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shownText());
}

// Screen ---------------------------------------------------------------------------------------

InviteScreen::InviteScreen(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), container_(container) {
  setObjectName(QStringLiteral("InviteScreen"));
  scroll_ = fillWithPageScroll(this);

  auto* page = new QWidget;
  page->setAutoFillBackground(false);
  auto* items = new QVBoxLayout(page);
  items->setContentsMargins(pagePadding(this));
  items->setSpacing(0);

  items->addWidget(new PageHeader(PageHeaderVariant::back, QStringLiteral("Invite friends"),
                                  {.titleSize = 18, .backLinkLabel = QStringLiteral("Back")},
                                  page));
  items->addWidget(gap(22, page));
  auto* title = new StyledText(
      QStringLiteral("Invite someone to Brivo"), pageTitleStyle(28, std::nullopt, 600),
      [](const AppPalette& p) { return p.ink; }, page);
  title->setObjectName(QStringLiteral("invite-title"));
  items->addWidget(title);
  items->addWidget(gap(12, page));
  items->addWidget(new StyledText(
      QStringLiteral("Brivo is still rolling out gradually. Invite friends you think should get "
                     "early access."),
      TextStyle{.size = 15, .lineHeight = 1.6}, [](const AppPalette& p) { return p.muted; }, page));
  items->addWidget(gap(24, page));

  auto* inside = new QWidget;
  auto* column = new QVBoxLayout(inside);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(new SectionCaps(QStringLiteral("Your invite code"), {}, 0.12, inside));
  column->addSpacing(8);
  code_ = new InviteCodeLine(inside);
  column->addWidget(code_);
  // Wraps the action together with its 8-pixel gap, so hiding the row removes the gap as well.
  retryRow_ = new QWidget(inside);
  auto* retryBox = new QVBoxLayout(retryRow_);
  retryBox->setContentsMargins(0, 8, 0, 0);
  retryBox->setSpacing(0);
  retry_ = new TextAction(
      QStringLiteral("Try again"), [this] { container_.invalidate(inviteProvider); }, {},
      retryRow_);
  retry_->setObjectName(QStringLiteral("invite-retry"));
  retryBox->addWidget(retry_, 0, Qt::AlignLeft);
  column->addWidget(retryRow_);
  items->addWidget(new RowCard({inside}, 22, QMargins(18, 18, 18, 18), false, page));
  items->addWidget(gap(18, page));

  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(12);
  copy_ = new OutlinePill(
      QStringLiteral("Copy Link"), [this] { detach(copyLink(), "invite link copy"); },
      {.icon = BrivoIcon::contentCopy,
       .height = 48,
       .fontSize = 15,
       .key = QStringLiteral("invite-copy")},
      page);
  share_ = new InkPill(
      QStringLiteral("Share"), [this] { detach(shareLink(), "invite link share"); },
      {.icon = BrivoIcon::share,
       .height = 48,
       .fontSize = 15,
       .key = QStringLiteral("invite-share")},
      page);
  buttons->addWidget(copy_, 1);
  buttons->addWidget(share_, 1);
  items->addLayout(buttons);
  items->addStretch(1);
  scroll_->setWidget(page);
  styleThinScrollBar(scroll_->verticalScrollBar());

  // Has to stay at the end: Fire::now calls render straight away, and render uses the code line,
  // the retry row and both buttons.
  sub_ = container.listen(
      inviteProvider, [this](const AsyncValue<Invite>& invite) { render(invite); }, Fire::now);
}

void InviteScreen::render(const AsyncValue<Invite>& invite) {
  invite_ = invite;
  // A held invite wins over an error, so a failed refresh doesn't take away a link that still can
  // be shared. An invite without a code gets a ready message in the code's own style.
  if (const Invite* held = invite.valueOrNull()) {
    code_->show(held->code.isEmpty() ? QString::fromUtf8(kReadyWithoutCode) : held->code, true);
  } else if (invite.hasError()) {
    code_->show(describeError(invite.error()), false);
  } else {
    code_->show(QString::fromUtf8(kPreparing), false);
  }
  // Offered only when there is an error and nothing to show. While the first fetch runs, the row
  // is hidden and both buttons are off.
  retryRow_->setVisible(!invite.hasValue() && invite.hasError());
  copy_->setEnabled(invite.hasValue());
  share_->setEnabled(invite.hasValue());
}

// Works on its parameters alone, all taken by value, so it can finish after the screen has been
// destroyed. The QPointer is then null, and the outcome goes unannounced.
QCoro::Task<> InviteScreen::copyAndTell(std::shared_ptr<Clipboard> clipboard, QString url,
                                        QString message, QPointer<QWidget> screen) {
  try {
    co_await clipboard->setText(url);
  } catch (const std::exception& error) {
    if (screen) showError(screen, error);
    co_return;
  }
  if (screen) BrivoToast::success(screen, message);
}

QCoro::Task<> InviteScreen::copyLink() {
  const Invite* invite = loaded();
  if (!invite) co_return;
  // The link is copied into the coroutine's parameter before any waiting starts, so a later render
  // can't pull it away.
  co_await copyAndTell(container_.read(clipboardProvider), invite->url, QString::fromUtf8(kCopied),
                       this);
}

QCoro::Task<> InviteScreen::shareLink() {
  const Invite* invite = loaded();
  if (!invite) co_return;
  // Copied because the pointer leads into state that may be replaced while the share sheet is
  // open.
  const QString url = invite->url;
  std::optional<QRect> origin;
  // The sheet gets an anchor, in screen coordinates, only if the button is visible and has a size;
  // otherwise it is called without one.
  if (share_->isVisible() && !share_->size().isEmpty())
    origin = QRect(share_->mapToGlobal(QPoint(0, 0)), share_->size());
  // Both are taken before the wait: the screen may be gone when the sheet closes.
  auto clipboard = container_.read(clipboardProvider);
  auto sharer = container_.read(inviteSharerProvider);
  QPointer<QWidget> screen(this);
  // C++ doesn't allow co_await inside a catch block, so the failure is noted here and the copy is
  // made after it.
  bool shared = true;
  try {
    co_await (*sharer)(QString::fromUtf8(kShareText) + QLatin1Char(' ') + url, origin);
  } catch (const std::exception&) {
    // No share sheet, or it failed: the link is copied instead.
    shared = false;
  }
  if (!shared)
    co_await copyAndTell(std::move(clipboard), url, QString::fromUtf8(kCopiedInstead), screen);
}

bool InviteScreen::event(QEvent* event) {
  // The bar's style is set once when the screen is built, so it has to be applied again when the
  // theme changes. The event still goes on to QWidget.
  if (event->type() == themeChangeEventType()) styleThinScrollBar(scroll_->verticalScrollBar());
  return QWidget::event(event);
}

void InviteScreen::paintEvent(QPaintEvent*) {
  // Fills the whole screen, since the scrolled page has its own background fill turned off.
  QPainter(this).fillRect(rect(), AppPalette::of(this).background);
}

void registerInviteScreen(ScreenRegistry& registry) {
  registry.add(ScreenId::invite, [](ProviderContainer& container, const ScreenArgs&) -> QWidget* {
    // Created without a parent, so whoever asks the registry for the screen has to give it one or
    // own it.
    return new InviteScreen(container);
  });
}
