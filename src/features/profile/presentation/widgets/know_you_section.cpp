/*
 * Shows the profile block, two tabs and the body below them, fed by four providers. Each listener
 * stores the latest value in a member and has the block that uses it built anew, and the render
 * methods work from those members. The memory, confirmation and world listeners redraw the body
 * just when their tab is showing; a value that arrives for the hidden tab waits in its member
 * until selectTab() draws it. The row buttons start coroutines that change a memory through the
 * memories provider and then refresh, so new data comes back by way of the listeners.
 */
#include "features/profile/presentation/widgets/know_you_section.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

#include "core/design/mascot_orb.h"
#include "core/design/pills.h"
#include "core/design/styled_text.h"
#include "core/design/surfaces.h"
#include "core/design/understanding_meter.h"
#include "core/di/core_providers.h"
#include "core/errors/app_exception.h"
#include "core/errors/detach.h"
#include "core/navigation/app_routes.h"
#include "core/navigation/navigator.h"
#include "core/utils/time_format.h"
#include "core/widgets/brivo_loader.h"
#include "core/widgets/dialogs.h"
#include "core/widgets/page_layout.h"
#include "core/widgets/state_views.h"
#include "core/widgets/text_action.h"
#include "features/profile/presentation/providers/profile_providers.h"
#include "features/profile/presentation/widgets/world_grid.h"
#include "features/settings/presentation/providers/settings_lists.h"

namespace {

// A small loader in the middle of the block.
QWidget* smallLoader() {
  auto* box = new QWidget;
  auto* row = new QHBoxLayout(box);
  row->setContentsMargins(0, 24, 0, 24);
  row->addStretch(1);
  row->addWidget(new BrivoLoader(22));
  row->addStretch(1);
  return box;
}

// Prefers the navigator that `from` sits in and falls back to the container's when there is none
// around it.
void goTo(QWidget* from, ProviderContainer& container, const QString& location) {
  if (Navigator* navigator = Navigator::of(from))
    navigator->push(location);
  else
    container.read(navigatorProvider)->push(location);
}

}  // namespace

// Learned row ----------------------------------------------------------------------------------

QString LearnedRow::learnedLine(const Memory& memory, const Clock& clock) {
  // An invalid date and the epoch (0 ms) both count as no date, or the row would claim the memory
  // was learned in 1970.
  if (!memory.createdAt.isValid() || memory.createdAt.toMSecsSinceEpoch() == 0)
    return QStringLiteral("Learned recently");
  return QStringLiteral("Learned ") + shortTime(memory.createdAt, clock);
}

LearnedRow::LearnedRow(const Memory& memory, bool confirmed, const Clock& clock, Actions actions,
                       QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("learned-") + memory.id);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(16, 14, 12, 6);
  column->setSpacing(0);
  auto* top = new QHBoxLayout;
  top->setSpacing(12);
  top->addWidget(new SoftCircle(new IconView(BrivoIcon::sparkles, 18), 36), 0, Qt::AlignTop);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(4);
  texts->addWidget(new StyledText(memory.text, TextStyle{.size = 14.5, .lineHeight = 1.35}, &ink));
  texts->addWidget(new StyledText(learnedLine(memory, clock), TextStyle{.size = 12}, &muted));
  top->addLayout(texts, 1);
  column->addLayout(top);

  auto* buttons = new QHBoxLayout;
  buttons->setContentsMargins(0, 4, 0, 0);
  buttons->setSpacing(4);
  buttons->addStretch(1);
  const TextActionStyle small{.fontSize = 13};
  // A confirmed row gets an empty function in place of the confirm action, plus the muted colour,
  // so the button keeps its place and its object name while there is nothing left to confirm.
  confirm_ =
      new TextAction(confirmed ? QStringLiteral("✓ Thanks") : QStringLiteral("✓ That's right"),
                     confirmed ? std::function<void()>() : actions.confirm,
                     confirmed ? TextActionStyle{.color = &muted, .fontSize = 13} : small, this);
  confirm_->setObjectName(QStringLiteral("you-confirm-") + memory.id);
  auto* edit = new TextAction(QStringLiteral("Edit"), actions.edit, small, this);
  edit->setObjectName(QStringLiteral("you-edit-") + memory.id);
  auto* forget = new TextAction(QStringLiteral("Forget"), actions.forget, small, this);
  forget->setObjectName(QStringLiteral("you-forget-") + memory.id);
  for (TextAction* button : {confirm_, edit, forget}) buttons->addWidget(button);
  column->addLayout(buttons);
}

// Section --------------------------------------------------------------------------------------

KnowYouSection::KnowYouSection(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), container_(container) {
  setObjectName(QStringLiteral("know-you"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  // The slot is a layout that holds a fixed place in the column, so replace() can swap the block
  // inside it without knowing what stands around it.
  profileSlot_ = new QVBoxLayout;
  profileSlot_->setSpacing(0);
  column->addLayout(profileSlot_);
  column->addSpacing(18);
  // The order of the labels fixes the meaning of tab_: 0 is the learned list, 1 the world.
  tabs_ = new SegmentedPills(
      {QStringLiteral("Recently learned"), QStringLiteral("Your world")}, 0,
      [this](int index) { selectTab(index); }, {}, this);
  tabs_->setObjectName(QStringLiteral("know-you-tabs"));
  column->addWidget(tabs_);
  column->addSpacing(14);
  bodySlot_ = new QVBoxLayout;
  bodySlot_->setSpacing(0);
  column->addLayout(bodySlot_);

  // The slots and tabs_ have to exist before the first listen: with Fire::now a listener may run
  // inside the call and draw into them. renderProfile() is called from nowhere else, so the first
  // profile block comes from here too.
  subscriptions_.push_back(container.listen(
      profileProvider,
      [this](const AsyncValue<Profile>& profile) {
        profile_ = profile;
        renderProfile();
      },
      Fire::now));
  subscriptions_.push_back(container.listen(
      memoriesProvider,
      [this](const AsyncValue<QList<Memory>>& memories) {
        memories_ = memories;
        if (tab_ == 0) renderBody();
      },
      Fire::now));
  // Confirmations are kept apart from the memories, so a confirm reaches the row through this set:
  // the list is rebuilt and the row gets its "Thanks" form.
  subscriptions_.push_back(container.listen(
      confirmedMemoriesProvider,
      [this](const QSet<QString>& confirmed) {
        confirmed_ = confirmed;
        if (tab_ == 0) renderBody();
      },
      Fire::now));
  subscriptions_.push_back(container.listen(
      worldProvider,
      [this](const AsyncValue<World>& world) {
        world_ = world;
        if (tab_ == 1) renderBody();
      },
      Fire::now));
  // Replaces whatever body the listeners above have built, and guarantees that body() is not null
  // once the constructor returns.
  renderBody();
}

// tab_ changes first because renderBody() chooses the block by it, and because a call back from
// the pills with the same index then stops at the guard. An index other than 0 or 1 is ignored.
void KnowYouSection::selectTab(int index) {
  if (index == tab_ || index < 0 || index > 1) return;
  tab_ = index;
  tabs_->setSelected(index);
  renderBody();
}

// Takes `current` by reference, so profileBlock_ or body_ already points at the new block on
// return. `next` comes in without a parent; adding it to the slot makes the section its owner.
void KnowYouSection::replace(QWidget*& current, QVBoxLayout* slot, QWidget* next) {
  // The old block may hold the button whose click led here: it goes once the event is done.
  if (current) {
    // deleteLater() leaves the old block in the layout for a while. Hidden, it takes no room
    // there, so the old and the new block don't show one below the other.
    current->hide();
    current->deleteLater();
  }
  current = next;
  slot->addWidget(next);
}

// Looks for a value first, then an error, then falls back to loading, so a profile at hand is
// shown even if the state carries an error as well.
void KnowYouSection::renderProfile() {
  QWidget* block = nullptr;
  if (const Profile* profile = profile_.valueOrNull()) {
    block = new QWidget;
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    auto* meter = new UnderstandingMeter(profile->understanding);
    meter->setObjectName(QStringLiteral("know-you-meter"));
    column->addWidget(meter);
    const bool empty = profile->summary.isEmpty();
    auto* summary =
        new StyledText(empty ? QString::fromUtf8(kGettingToKnowYou) : profile->summary,
                       TextStyle{.size = 15, .lineHeight = 1.45}, empty ? &muted : &ink);
    summary->setObjectName(QStringLiteral("know-you-summary"));
    column->addWidget(summary);
  } else if (profile_.hasError()) {
    block = new ErrorView(profile_.error(), [this] {
      // The click handler can't await, so the refresh runs detached and the new state arrives
      // through the profileProvider listener.
      detach(container_.read(profileProvider)->refresh(), "know-you profile retry");
    });
  } else {
    block = new QWidget;
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(0, 24, 0, 0);
    column->addWidget(new LoadingView);
  }
  replace(profileBlock_, profileSlot_, block);
}

void KnowYouSection::renderBody() {
  replace(body_, bodySlot_, tab_ == 0 ? learnedList() : worldBlock());
}

// Returns a new widget without a parent for replace() to place. A null list means no value yet
// (error or loading), while an empty list is an answer and gets the mascot and its note.
QWidget* KnowYouSection::learnedList() {
  const QList<Memory>* memories = memories_.valueOrNull();
  if (!memories) {
    if (memories_.hasError())
      return new ErrorView(memories_.error(), [this] {
        detach(container_.read(memoriesProvider)->refresh(), "know-you memories retry");
      });
    return smallLoader();
  }
  if (memories->isEmpty()) {
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 12, 0, 12);
    column->setSpacing(12);
    column->addWidget(new MascotOrb(MascotState::idle, 72), 0, Qt::AlignHCenter);
    column->addWidget(new QuietNote(QString::fromUtf8(kNothingLearned), Qt::AlignHCenter));
    box->setObjectName(QStringLiteral("know-you-empty"));
    return box;
  }
  const auto clock = container_.read(clockProvider);
  QList<QWidget*> rows;
  for (const Memory& memory : *memories) {
    // The actions keep copies of the id or the memory, because the list they come from can be
    // replaced before a click. Edit takes the whole memory since the prompt starts from its text.
    // Capturing `this` works because the rows are children of the section and go with it.
    LearnedRow::Actions actions{
        .confirm = [this,
                    id = memory.id] { container_.read(confirmedMemoriesProvider)->confirm(id); },
        .edit = [this, memory] { detach(editMemory(memory), "know-you edit"); },
        .forget = [this, id = memory.id] { detach(forgetMemory(id), "know-you forget"); },
    };
    rows.append(new LearnedRow(memory, confirmed_.contains(memory.id), *clock, actions));
  }
  auto* card = new RowCard(rows, 22, {}, true);
  card->setObjectName(QStringLiteral("know-you-learned"));
  return card;
}

QWidget* KnowYouSection::worldBlock() {
  if (const World* world = world_.valueOrNull()) {
    return new WorldGrid(world->ordered(), [this](const WorldArea& area) {
      goTo(this, container_, AppRoutes::worldArea(area.key));
    });
  }
  // Unlike the profile and the memories, a failed world gets a plain note without a retry.
  if (world_.hasError()) {
    auto* note = new QuietNote(describeError(world_.error()), Qt::AlignLeft);
    note->setObjectName(QStringLiteral("know-you-world-error"));
    return note;
  }
  return smallLoader();
}

// Takes the memory by value so that the coroutine holds its own copy: the row whose handler
// started it may be rebuilt while the prompt is open.
QCoro::Task<> KnowYouSection::editMemory(Memory memory) {
  QPointer<KnowYouSection> self(this);
  const std::optional<QString> text =
      co_await promptText(this, memory.text, QStringLiteral("Edit what Brivo knows"), 4);
  // `self` is tested first, as the section can be gone once the prompt closes. The answer is
  // compared with the trimmed old text, so a memory " tea " answered with "tea" sends no edit.
  if (!self || !text || *text == memory.text.trimmed()) co_return;
  // Bound to a local now because container_ can't be reached through `this` if the section goes
  // during the next await. The container itself must outlive the task.
  ProviderContainer& container = container_;
  auto memories = container.read(memoriesProvider);
  try {
    co_await memories->edit(memory.id, *text);
  } catch (const std::exception& error) {
    // The section is needed just to show the error. After a successful edit the refresh below runs
    // even when the section is gone, so other listeners still get the new data.
    if (self) showError(self, error);
    co_return;
  }
  co_await refreshKnowYou(container);
}

// The id is a copy for the same reason as in editMemory(): the handler that owns the original goes
// with its row. A failure leaves the list as it was and skips the refresh.
QCoro::Task<> KnowYouSection::forgetMemory(QString memoryId) {
  QPointer<KnowYouSection> self(this);
  ProviderContainer& container = container_;
  // No confirmation: a memory is easy to teach again.
  auto memories = container.read(memoriesProvider);
  try {
    co_await memories->remove(memoryId);
  } catch (const std::exception& error) {
    if (self) showError(self, error);
    co_return;
  }
  co_await refreshKnowYou(container);
}
