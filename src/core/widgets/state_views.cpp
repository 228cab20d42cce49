/*
 * Builds the placeholders a screen shows while it loads, after a failure or when it has no
 * content. The error and empty views share a centred column that they fill from top to bottom with
 * a mascot, text and optional extras. Optional parts are created only when supplied, so their
 * pointers stay null otherwise.
 */
#include "core/widgets/state_views.h"

#include <QVBoxLayout>

#include "core/design/pills.h"
#include "core/design/styled_text.h"
#include "core/errors/app_exception.h"
#include "core/widgets/brivo_loader.h"

namespace {

constexpr int kClearance = 32;  // free on every side of a state view
constexpr qreal kMascotHeight = 92;

// Equal stretches above and below keep the returned column in the vertical middle. The host must
// not have a layout yet, because this installs one.
QVBoxLayout* centredColumn(QWidget* host) {
  auto* outer = new QVBoxLayout(host);
  outer->setContentsMargins(kClearance, kClearance, kClearance, kClearance);
  outer->setSpacing(0);
  outer->addStretch(1);
  auto* column = new QVBoxLayout;
  column->setSpacing(0);
  outer->addLayout(column);
  outer->addStretch(1);
  return column;
}

}  // namespace

LoadingView::LoadingView(QWidget* parent) : QWidget(parent) {
  auto* box = new QVBoxLayout(this);
  box->addWidget(new BrivoLoader(22), 0, Qt::AlignCenter);
}

ErrorView::ErrorView(std::exception_ptr error, std::function<void()> retry, QWidget* parent)
    : QWidget(parent) {
  auto* column = centredColumn(this);
  column->addWidget(new BrivoMascot(BrivoPose::stuck, kMascotHeight, false), 0, Qt::AlignHCenter);
  column->addSpacing(12);
  message_ = new StyledText(describeError(error), TextStyle{.size = 14},
                            [](const AppPalette& p) { return p.muted; });
  message_->setAlignment(Qt::AlignHCenter);
  column->addWidget(message_);
  // Tested before the move below, which gives the action away to the pill. Without an action,
  // retry_ stays null and callers of retryButton must expect that.
  if (retry) {
    column->addSpacing(16);
    retry_ = new OutlinePill(QStringLiteral("Try again"), std::move(retry), {.expand = false});
    column->addWidget(retry_, 0, Qt::AlignHCenter);
  }
}

EmptyView::EmptyView(const QString& title, std::optional<QString> message, BrivoPose pose,
                     QWidget* parent)
    : QWidget(parent) {
  auto* column = centredColumn(this);
  mascot_ = new BrivoMascot(pose, kMascotHeight, false);
  column->addWidget(mascot_, 0, Qt::AlignHCenter);
  column->addSpacing(12);
  title_ = new StyledText(title, TextStyle{.size = 16, .weight = 500, .letterSpacing = 0.15},
                          [](const AppPalette& p) { return p.ink; });
  title_->setAlignment(Qt::AlignHCenter);
  column->addWidget(title_);
  // Only an absent message is skipped; a present but empty string still creates the label and its
  // spacing.
  if (message) {
    column->addSpacing(6);
    message_ = new StyledText(*message, TextStyle{.size = 14},
                              [](const AppPalette& p) { return p.muted; });
    message_->setAlignment(Qt::AlignHCenter);
    column->addWidget(message_);
  }
}
