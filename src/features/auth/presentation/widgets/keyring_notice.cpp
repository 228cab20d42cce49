/*
 * Lays a dismissible notice over a top-level window. showOver() makes it a child of the window and
 * not of the calling screen, so it outlives that screen. place() computes its position by hand,
 * since no layout of the window manages it, and an event filter on the window repeats that on each
 * resize.
 */
#include "features/auth/presentation/widgets/keyring_notice.h"

#include <QEvent>
#include <QHBoxLayout>

#include "core/design/styled_text.h"
#include "core/design/surfaces.h"
#include "core/widgets/text_action.h"

namespace {

constexpr int kMargin = 16;
constexpr int kMaxWidth = 420;
// Below the screens' top bars (44 px under a 12 px inset), so it covers none of their controls, and
// away from the bottom, where the screens keep their main action and the composer.
constexpr int kTop = 64;

}  // namespace

// Returns null when there is no context to find a window from. The window owns the notice, so the
// caller must not delete it.
KeyringNotice* KeyringNotice::showOver(QWidget* context) {
  QWidget* window = context ? context->window() : nullptr;
  if (!window) return nullptr;
  auto* notice = new KeyringNotice(window);
  notice->place();
  // A child added to a window that is already visible stays hidden until it is shown; raise() then
  // puts it above its siblings.
  notice->show();
  notice->raise();
  return notice;
}

KeyringNotice::KeyringNotice(QWidget* window) : QWidget(window) {
  setObjectName(QStringLiteral("keyring-notice"));
  auto* body = new QWidget;
  auto* row = new QHBoxLayout(body);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(12);
  auto* text = new StyledText(QString::fromUtf8(kText), TextStyle{.size = 13, .lineHeight = 1.4},
                              [](const AppPalette& p) { return p.ink; });
  text->setObjectName(QStringLiteral("keyring-notice-text"));
  row->addWidget(text, 1);
  // deleteLater() waits for the event loop, so the button is not destroyed inside its own tap
  // handler.
  auto* dismiss = new TextAction(QStringLiteral("Dismiss"), [this] { deleteLater(); });
  dismiss->setObjectName(QStringLiteral("keyring-notice-dismiss"));
  row->addWidget(dismiss, 0, Qt::AlignVCenter);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(new GlassBox(body, 16, QMargins(16, 12, 16, 12), 24, {}, this));
  window->installEventFilter(this);
}

bool KeyringNotice::eventFilter(QObject* watched, QEvent* event) {
  // The event is only observed and passed on, so the window still handles its resize.
  if (watched == parentWidget() && event->type() == QEvent::Resize) place();
  return QWidget::eventFilter(watched, event);
}

void KeyringNotice::place() {
  const QWidget* window = parentWidget();
  // A window 400 wide gives 368, leaving 16 on each side; one 1000 wide gives the full 420, placed
  // at x = 290.
  const int width = std::min(window->width() - 2 * kMargin, kMaxWidth);
  // The text wraps, so the height follows from the width. A layout without such a height reports
  // no positive value, and the size hint is used.
  const int height =
      layout()->heightForWidth(width) > 0 ? layout()->heightForWidth(width) : sizeHint().height();
  setGeometry((window->width() - width) / 2, kTop, width, height);
}
