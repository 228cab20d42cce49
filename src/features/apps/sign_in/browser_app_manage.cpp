/*
 * Builds the manage sheet of a connected browser app and turns its two buttons into one result for
 * the caller. Reconnect emits its choice at once, while Disconnect first has the saved session
 * removed and emits only when that succeeded. showBrowserAppManage() wires the chosen signal to
 * the sheet, which closes with the choice and so resumes the waiting coroutine. After a failed
 * removal the sheet stays open and can be tried again.
 */
#include "features/apps/sign_in/browser_app_manage.h"

#include <QHBoxLayout>
#include <QLocale>
#include <QPointer>
#include <QVBoxLayout>

#include "core/analytics/product_events.h"
#include "core/design/app_palette.h"
#include "core/design/bits.h"
#include "core/design/pills.h"
#include "core/design/styled_text.h"
#include "core/design/surfaces.h"
#include "core/di/core_providers.h"
#include "core/errors/detach.h"
#include "core/errors/settle.h"
#include "core/widgets/brivo_sheet.h"
#include "core/widgets/brivo_toast.h"
#include "features/apps/presentation/widgets/sign_in_parts.h"
#include "features/settings/presentation/providers/settings_lists.h"

namespace {

StyledText* words(const QString& text, qreal size, bool muted, int weight = 400) {
  // The colour is a function of the palette rather than a fixed value, and it captures muted by
  // value because the label keeps it after this call returns.
  return new StyledText(text, TextStyle{.size = size, .weight = weight},
                        [muted](const AppPalette& p) { return muted ? p.muted : p.ink; });
}

// One fact of the connection: its label at the start, its value at the end.
QWidget* fact(const QString& label, const QString& value, const QString& key) {
  auto* row = new QWidget;
  row->setObjectName(key);
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(18, 14, 18, 14);
  line->addWidget(words(label, 13, true));
  // The stretch takes up the spare width, which pushes the label and the value to opposite ends.
  line->addStretch(1);
  auto* shown = words(value, 13, false);
  // The value gets a name of its own, derived from the row's: "browser-app-fact-site" gives
  // "browser-app-fact-site-value".
  shown->setObjectName(key + QStringLiteral("-value"));
  line->addWidget(shown);
  return row;
}

}  // namespace

// The time is moved into the zone before it is formatted, since the day can differ: 02:00 UTC on
// Monday, Dec 14 is 21:00 on Sunday at UTC-5 and reads "Sun, Dec 13".
QString BrowserAppManageSheet::signedInLabel(const QDateTime& savedAt, const QTimeZone& zone) {
  // English names whatever the system's language: the rest of the sheet is English too.
  return QLocale(QLocale::English, QLocale::UnitedStates)
      .toString(savedAt.toTimeZone(zone), QStringLiteral("ddd, MMM d"));
}

BrowserAppManageSheet::BrowserAppManageSheet(ProviderContainer& container, BrowserApp app,
                                             SavedSession session, QWidget* parent)
    : QWidget(parent), container_(container), app_(std::move(app)), session_(std::move(session)) {
  setObjectName(QStringLiteral("browser-app-manage"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(20, 4, 20, 20);
  column->setSpacing(16);

  auto* head = new QHBoxLayout;
  head->setSpacing(12);
  // From here on the members are read, not the parameters: app and session were moved from in the
  // initializer list.
  head->addWidget(new BrowserAppBadge(app_, 48), 0, Qt::AlignVCenter);
  auto* name = new QVBoxLayout;
  name->setSpacing(4);
  name->addWidget(words(app_.name, 20, false, 600));
  auto* state = new QHBoxLayout;
  state->setSpacing(6);
  state->addWidget(new StatusDot(true, 6, AppPalette::of(this).success), 0, Qt::AlignVCenter);
  state->addWidget(words(QStringLiteral("Connected"), 12, true));
  state->addStretch(1);
  name->addLayout(state);
  head->addLayout(name, 1);
  column->addLayout(head);

  const QTimeZone zone = container_.read(clockProvider)->timeZone();
  column->addWidget(new RowCard(
      {fact(QStringLiteral("Connection"), QStringLiteral("Brivo's browser"),
            QStringLiteral("browser-app-fact-connection")),
       fact(QStringLiteral("Site"), session_.site, QStringLiteral("browser-app-fact-site")),
       fact(QStringLiteral("Signed in"), signedInLabel(session_.savedAt, zone),
            QStringLiteral("browser-app-fact-signed-in"))},
      28, {}, true));

  reconnect_ = new InkPill(
      QStringLiteral("Reconnect"), [this] { emit chosen(ManageChoice::reconnect); },
      PillOptions{.key = QStringLiteral("browser-app-reconnect")});
  // disconnect() is a coroutine and a button's callback cannot await it, so it is detached under a
  // label.
  disconnect_ = new OutlinePill(
      QStringLiteral("Disconnect"), [this] { detach(disconnect(), "browser app disconnect"); },
      PillOptions{.key = QStringLiteral("browser-app-disconnect")});
  column->addWidget(reconnect_);
  column->addWidget(disconnect_);
  column->addWidget(words(QStringLiteral("Disconnecting removes Brivo's saved sign-in. It doesn't "
                                         "sign you out of ") +
                              app_.name + QStringLiteral(" itself."),
                          12, true));
}

// Both buttons switch together, so Reconnect cannot be pressed while a removal is on its way.
void BrowserAppManageSheet::setBusy(bool busy) {
  busy_ = busy;
  reconnect_->setEnabled(!busy);
  disconnect_->setEnabled(!busy);
}

// Removes the saved session and reports the outcome, one removal at a time. Inside this class the
// name hides QObject's own disconnect overloads, which need the QObject:: prefix here.
QCoro::Task<> BrowserAppManageSheet::disconnect() {
  if (busy_) co_return;
  QPointer<BrowserAppManageSheet> self(this);
  setBusy(true);
  // The request works on locals of the coroutine, not on members, because the sheet may be
  // destroyed while it runs.
  auto sessions = container_.read(savedSessionsProvider);
  const QString id = session_.id;
  const auto remove = [&sessions, &id] { return sessions->remove(id); };
  const auto [failure] = co_await settle(remove);
  // Closed meanwhile: nobody is left to tell.
  if (!self) co_return;
  // A closed sheet can still exist for a while, so a live pointer alone does not prove that the
  // user still sees it.
  if (const BrivoSheet* sheet = BrivoSheet::of(self); sheet && sheet->isClosed()) co_return;
  if (!failure) {
    // The buttons stay disabled on success, as this signal closes the sheet.
    emit chosen(ManageChoice::disconnected);
    co_return;
  }
  setBusy(false);
  BrivoToast::error(
      this, QStringLiteral("Couldn't disconnect ") + app_.name + QStringLiteral(". Try again."));
}

QCoro::Task<std::optional<ManageChoice>> showBrowserAppManage(QWidget* context,
                                                              ProviderContainer& container,
                                                              BrowserApp app,
                                                              SavedSession session) {
  // The builder keeps a pointer to the container, which must outlive the sheet, but its own copies
  // of the app and the session.
  ProviderContainer* c = &container;
  const BrivoSheet::Builder build = [c, app, session](BrivoSheet& sheet) -> QWidget* {
    auto* content = new BrowserAppManageSheet(*c, app, session);
    // With the sheet as the context object, the connection ends when either side is destroyed.
    QObject::connect(content, &BrowserAppManageSheet::chosen, &sheet,
                     [s = QPointer(&sheet)](ManageChoice choice) {
                       if (s) s->popWith(std::any(choice));
                     });
    return content;
  };
  std::optional<ManageChoice> choice = co_await showBrivoSheet<ManageChoice>(context, build);
  co_return choice;
}
