/*
 * Builds and refreshes two kinds of thread rows: result cards for messages that report a call, and
 * a live status row for a running call. For both, make creates the widget and update feeds newer
 * data into that same widget, so a row survives changes to its call or message.
 */
#include "features/conversations/thread/call_rows.h"

#include <QHBoxLayout>

#include "core/design/brand.h"
#include "core/design/styled_text.h"
#include "core/navigation/app_routes.h"
#include "core/navigation/navigator.h"
#include "core/widgets/brivo_loader.h"
#include "features/calls/domain/call_words.h"
#include "features/calls/parts/call_navigation.h"
#include "features/calls/parts/call_result_card.h"

namespace {

CallResultCard::Message outcomeOf(const Message& message) {
  return {message.conversationId, message.title, message.createdAt};
}

}  // namespace

QWidget* CallResultRows::make(const ThreadRow& row, QWidget* parent) {
  return new CallResultCard(container_, outcomeOf(row.message), parent);
}

// The unchecked cast holds only for a widget that came from this class's make.
void CallResultRows::update(QWidget* widget, const ThreadRow& row) {
  static_cast<CallResultCard*>(widget)->setMessage(outcomeOf(row.message));
}

LiveCallRow::LiveCallRow(ProviderContainer& container, const PhoneCall& call, QWidget* parent)
    : Tappable(parent), container_(container), call_(call) {
  setObjectName(QStringLiteral("thread-live-call"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(10);
  // Mascot, loader and text let mouse events through, so a tap on them reaches the row itself.
  auto* mascot = new BrivoMascot(BrivoPose::calling, 32, true);
  mascot->setAttribute(Qt::WA_TransparentForMouseEvents);
  row->addWidget(mascot, 0, Qt::AlignVCenter);
  auto* loader = new BrivoLoader(18);
  loader->setAttribute(Qt::WA_TransparentForMouseEvents);
  row->addWidget(loader, 0, Qt::AlignVCenter);
  text_ = new StyledText({}, TextStyle{.size = 14, .lineHeight = 1.35},
                         [](const AppPalette& p) { return p.muted; });
  text_->setMaxLines(2);
  text_->setAttribute(Qt::WA_TransparentForMouseEvents);
  row->addWidget(text_, 1, Qt::AlignVCenter);
  // The id is read from call_ at the tap, so a row given another call by setCall opens that one.
  connect(this, &QAbstractButton::clicked, this,
          [this] { navigatorFor(this, container_).push(AppRoutes::call(call_.id)); });
  setCall(call);
}

QString LiveCallRow::text() const {
  const QString name = callTitle(call_);
  switch (call_.phase()) {
    case CallPhase::placing:
      return QStringLiteral("Calling ") + name + QStringLiteral("…");
    case CallPhase::ringing:
      return QStringLiteral("Ringing ") + name + QStringLiteral("…");
    default:
      return QStringLiteral("Brivo is on the call with ") + name;
  }
}

// call_ must be replaced first, because text() builds both the visible and the accessible wording
// from it.
void LiveCallRow::setCall(const PhoneCall& call) {
  call_ = call;
  text_->setText(text());
  setAccessibleName(QStringLiteral("Brivo: ") + text());
}

// The 70 is mascot 32, loader 18 and two gaps of 10. A width of 320 leaves 250 for the text, while
// 100 would leave 30 and is raised to 40.
int LiveCallRow::heightForWidth(int width) const {
  return std::max(36, text_->heightForWidth(std::max(40, width - 70)));
}

QWidget* LiveCallRows::make(const ThreadRow& row, QWidget* parent) {
  return new LiveCallRow(container_, row.call.value_or(PhoneCall{}), parent);
}

// Without a call the row keeps showing the last one it had.
void LiveCallRows::update(QWidget* widget, const ThreadRow& row) {
  if (row.call) static_cast<LiveCallRow*>(widget)->setCall(*row.call);
}
