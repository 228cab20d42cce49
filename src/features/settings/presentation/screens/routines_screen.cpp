/*
 * Shows the routines as rows with a switch and a menu, and carries out what is chosen there. The
 * menu button opens a popup made from actionsFor(), and the index that comes back picks from that
 * same list and goes to act(). Row handlers and coroutines hold copies of the routine, because a
 * row can be redrawn while a menu or call is pending, and a QPointer tells whether the screen is
 * still there after a wait. A repeating timer changes the example in the empty message.
 */
#include "features/settings/presentation/screens/routines_screen.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "core/design/brivo_switch.h"
#include "core/di/core_providers.h"
#include "core/errors/detach.h"
#include "core/navigation/app_routes.h"
#include "core/navigation/navigator.h"
#include "core/navigation/screen_registry.h"
#include "core/utils/time_format.h"
#include "core/widgets/dialogs.h"
#include "core/widgets/popup_menu.h"
#include "features/settings/domain/cron_schedule.h"
#include "features/settings/presentation/widgets/routine_form.h"

// The options are made before the base class is built, so the pill's handler only stores this and
// uses it on a later tap.
RoutinesScreen::RoutinesScreen(ProviderContainer& container, QWidget* parent)
    : SettingsListPage(
          {
              .title = QStringLiteral("Routines"),
              .intro = QStringLiteral("Things Brivo does on a schedule, each in its own chat."),
              .refresh = [&container] { return container.read(routinesProvider)->refresh(); },
              .add = new AddPill(
                  QStringLiteral("New routine"),
                  [this, &container] {
                    detach(showNewRoutineSheet(this, container), "routines: new routine");
                  },
                  QStringLiteral("routine-add")),
              .emptyTitle = QStringLiteral("No routines yet"),
              .emptyPose = BrivoPose::notifying,
          },
          parent),
      container_(container) {
  setObjectName(screenName(ScreenId::routines));
  // The message depends on exampleIndex_, which has no value until the base class is built, so it
  // is set here and not in the options above.
  setEmptyTexts(QStringLiteral("No routines yet"), emptyMessage());
  binding_ = std::make_unique<SettingsListBinding<RoutinesNotifier>>(
      this, container, routinesProvider,
      [this](const Routine& routine) { return buildRow(routine); });
  // Started after binding_ is made, because turnExample() uses it without a test.
  examples_ = container_.read(clockProvider)->repeating(kExampleTurn, [this] { turnExample(); });
}

QString RoutinesScreen::emptyMessage() const {
  return QStringLiteral("Try “") + QString::fromUtf8(routineExample(exampleIndex_).instruction) +
         QStringLiteral("”.");
}

void RoutinesScreen::turnExample() {
  // Only an empty list that has loaded shows the examples.
  const auto* list = binding_->state().valueOrNull();
  // Returning before the increment holds the index still, so the examples go on from the last one
  // shown when the list is empty again.
  if (!list || !list->isEmpty()) return;
  // The index is not wrapped here, so routineExample() has to accept a count that keeps growing.
  ++exampleIndex_;
  setEmptyTexts(QStringLiteral("No routines yet"), emptyMessage());
}

// The order of this list is the order of the menu. With a conversation, index 2 means open and 3
// means remove; without one there are three entries and index 2 means remove. An index is
// therefore only good with the list it was chosen from.
QList<RoutineAction> RoutinesScreen::actionsFor(const Routine& routine) {
  QList<RoutineAction> actions{RoutineAction::edit, RoutineAction::run};
  if (routine.conversationId) actions << RoutineAction::open;
  actions << RoutineAction::remove;
  return actions;
}

QString RoutinesScreen::labelOf(RoutineAction action) {
  switch (action) {
    case RoutineAction::edit:
      return QStringLiteral("Edit");
    case RoutineAction::run:
      return QStringLiteral("Run now");
    case RoutineAction::open:
      return QStringLiteral("Open chat");
    case RoutineAction::remove:
      // Leaves the switch for the last return, so every path gives a label. With no default case,
      // the compiler can warn when a new action is not handled.
      break;
  }
  return QStringLiteral("Delete");
}

QWidget* RoutinesScreen::buildRow(const Routine& routine) {
  auto* content = new QWidget;
  auto* row = new QHBoxLayout(content);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  auto* column = new QVBoxLayout;
  column->setSpacing(0);
  auto* name = new StyledText(routine.name, TextStyle{.size = 15, .weight = 600}, &ink);
  name->setObjectName(QStringLiteral("routine-name-") + routine.id);
  column->addWidget(name);
  column->addSpacing(3);
  auto* instruction =
      new StyledText(routine.instruction, TextStyle{.size = 13.5, .lineHeight = 1.35},
                     [](const AppPalette& p) { return ColorFade::fade(p.ink, 0.85); });
  instruction->setMaxLines(3);
  column->addWidget(instruction);
  column->addSpacing(6);
  QStringList when{describeCron(routine.schedule)};
  // A routine that is switched off shows its schedule alone, even if it still carries a next run
  // time.
  if (routine.enabled && routine.nextRunAt)
    when << QStringLiteral("next ") +
                dateTimeLabel(*routine.nextRunAt, *container_.read(clockProvider));
  auto* schedule = new StyledText(when.join(QStringLiteral(" · ")), TextStyle{.size = 12}, &muted);
  schedule->setObjectName(QStringLiteral("routine-when-") + routine.id);
  column->addWidget(schedule);
  row->addLayout(column, 1);
  row->addSpacing(10);

  auto* tile = new SettingsTile(content, QMargins(16, 14, 8, 14));
  auto* toggle = new BrivoSwitch(routine.enabled);
  // clicked comes from the user's press and not from setChecked(), so setting the switch in code
  // sends nothing. on is the state after the press.
  connect(toggle, &QAbstractButton::clicked, this, [this, routine](bool on) {
    // The row is drawn anew as the switch moves, so the screen reports a refusal.
    auto routines = container_.read(routinesProvider);
    runShowingErrors(this, routines->setEnabled(routine, on));
  });
  toggle->setObjectName(QStringLiteral("routine-switch-") + routine.id);
  toggle->setAccessibleName(routine.name);
  row->addWidget(toggle, 0, Qt::AlignVCenter);
  // Made without an action, because the handler needs the finished button as the popup's anchor.
  auto* more = new IconAction(BrivoIcon::moreVert, QStringLiteral("More"), {});
  more->setObjectName(QStringLiteral("routine-menu-") + routine.id);
  more->setOnTap([this, more, routine] { detach(openMenu(more, routine), "routines: row menu"); });
  row->addWidget(more, 0, Qt::AlignVCenter);
  return tile;
}

// The button and the list entry can both go while the popup is open, hence the QPointer and the
// copy.
QCoro::Task<> RoutinesScreen::openMenu(QPointer<QWidget> anchor, Routine routine) {
  // Worked out once and kept over the wait, so the chosen index matches the labels that were
  // shown.
  const QList<RoutineAction> actions = actionsFor(routine);
  QStringList labels;
  for (RoutineAction action : actions) labels << labelOf(action);
  QPointer<RoutinesScreen> self(this);
  const std::optional<int> chosen = co_await showPopupMenu(anchor, labels);
  // The row may have been drawn anew meanwhile; the choice still stands while the screen does.
  if (!chosen || !self) co_return;
  runShowingErrors(this, act(routine, actions[*chosen]));
}

QCoro::Task<> RoutinesScreen::act(Routine routine, RoutineAction action) {
  QPointer<RoutinesScreen> self(this);
  switch (action) {
    case RoutineAction::edit:
      // Nothing here uses the screen after the wait, so no QPointer test follows, unlike in the
      // run case.
      co_await showEditRoutineSheet(this, container_, routine);
      co_return;
    case RoutineAction::run: {
      auto routines = container_.read(routinesProvider);
      // Both results are normal: true means the run was queued, false that an earlier one is still
      // going. A failure passes to the caller instead.
      const bool queued = co_await routines->runNow(routine);
      if (!self) co_return;
      if (queued)
        showMessage(this, routine.name + QStringLiteral(" queued."), ToastKind::success);
      else
        showMessage(this, routine.name + QStringLiteral(" is still running."), ToastKind::info);
      co_return;
    }
    case RoutineAction::open:
      // The menu offers open only with a conversation, but act() is public and takes any routine,
      // so the id is tested again before it is read.
      if (routine.conversationId)
        if (Navigator* navigator = Navigator::of(this))
          navigator->go(AppRoutes::thread(*routine.conversationId));
      co_return;
    case RoutineAction::remove:
      co_await deleteRoutine(this, container_, routine);
      co_return;
  }
}
