/*
 * Builds the three intent screens: a searchable list, a form for a new intent, and a detail page
 * that wraps a ThreadScreen in its group layout. Intents are the conversations of
 * conversationsProvider, and the list screen rebuilds its whole body from that provider's current
 * state whenever it or the query changes. The form starts a chat through newChatProvider and then
 * moves to the new conversation's route. Its controls follow the text and the starting_ flag,
 * which sync() turns into a label and enabled states.
 */
#include "features/conversations/presentation/screens/intents_screen.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/design/app_palette.h"
#include "core/design/bits.h"
#include "core/design/brivo_icons.h"
#include "core/design/glyphs.h"
#include "core/design/page_header.h"
#include "core/design/pills.h"
#include "core/design/styled_text.h"
#include "core/design/text_style.h"
#include "core/errors/detach.h"
#include "core/navigation/app_routes.h"
#include "core/navigation/navigator.h"
#include "core/navigation/screen_registry.h"
#include "core/widgets/dialogs.h"
#include "core/widgets/page_layout.h"
#include "core/widgets/state_views.h"
#include "features/conversations/domain/conversation_labels.h"
#include "features/conversations/intents/intent_row.h"
#include "features/conversations/presentation/providers/new_chat_provider.h"
#include "features/conversations/presentation/screens/thread_screen.h"
#include "features/conversations/presentation/widgets/conversation_actions.h"

namespace {

constexpr int kSide = 20;
constexpr int kMaxWidth = 680;

// Prefers the navigator around the widget and falls back to the container's, so a screen with no
// Navigator around it can still change the route.
void navigate(QWidget* widget, ProviderContainer& container, const QString& location) {
  if (Navigator* navigator = Navigator::of(widget))
    navigator->go(location);
  else
    container.read(navigatorProvider)->go(location);
}

QWidget* plusButton(std::function<void()> onTap) {
  auto* plus = new InkPill(QString(), std::move(onTap),
                           PillOptions{.icon = BrivoIcon::add,
                                       .expand = false,
                                       .height = 40,
                                       .padding = 11,
                                       .key = QStringLiteral("intents-new")});
  // The pill has an icon but no label, so its meaning reaches screen readers and pointer users
  // only through these two texts.
  plus->setAccessibleName(QStringLiteral("New intent"));
  plus->setToolTip(QStringLiteral("New intent"));
  return plus;
}

// The page of an intents screen: a column at most kMaxWidth wide that scrolls inside `screen`.
QVBoxLayout* scrollingColumn(QWidget* screen, int spacing) {
  auto* scroll = new QScrollArea;
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  shadeUnderMenu(scroll);
  auto* page = new QWidget;
  // The cap includes the side margins: at 680 px wide, 20 px on each side leave 640 px for the
  // content.
  page->setMaximumWidth(kMaxWidth);
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(kSide, 12, kSide, 24);
  column->setSpacing(spacing);
  scroll->setWidget(page);
  auto* outer = new QVBoxLayout(screen);
  outer->setContentsMargins(0, 0, 0, 0);
  // The layout makes the scroll area a child of `screen`, and the scroll area already owns the
  // page, so everything created here without a parent is deleted with the screen.
  outer->addWidget(scroll);
  return column;
}

}  // namespace

// ---------------------------------------------------------------------------------------------

IntentsScreen::IntentsScreen(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), container_(container) {
  setObjectName(QStringLiteral("IntentsScreen"));
  QVBoxLayout* column = scrollingColumn(this, 12);
  auto* header =
      new PageHeader(PageHeaderVariant::back, QStringLiteral("Intents"),
                     PageHeaderOptions{.trailing = plusButton([this] {
                                         navigate(this, container_, QStringLiteral("/intents/new"));
                                       }),
                                       .onBack = [this] { goBack(this, QStringLiteral("/")); }});
  // The header makes its back button itself, so the button is looked up among the header's
  // children to be named. The check covers a header that has none.
  if (auto* back = header->findChild<BackCircle*>()) {
    back->setObjectName(QStringLiteral("intents-back"));
    back->setAccessibleName(QStringLiteral("Back"));
  }
  column->addWidget(header);
  column->addWidget(new StyledText(QStringLiteral("What Brivo is helping make happen."),
                                   TextStyle{.size = 15},
                                   [](const AppPalette& p) { return p.muted; }));
  column->addWidget(new SearchPill(
      QStringLiteral("Search intents"), [this](const QString& text) { setQuery(text); },
      QStringLiteral("intents-search")));
  bodyLayout_ = new QVBoxLayout;
  bodyLayout_->setSpacing(10);
  column->addLayout(bodyLayout_, 1);
  subscription_ = container_.listen(conversationsProvider,
                                    [this](const AsyncValue<ConversationList>&) { render(); });
  // Draws the first body, as the subscription above doesn't ask for Fire::now. bodyLayout_ has to
  // be in the column before this.
  render();
}

// An unchanged query returns early, because render() throws away every row and builds them all
// again.
void IntentsScreen::setQuery(const QString& query) {
  if (query == query_) return;
  query_ = query;
  render();
}

// deleteLater() rather than delete: the call may come from a signal of a widget inside the old
// body, such as the retry button, which must live until its handler returns.
void IntentsScreen::setBody(QWidget* body, const QString& state) {
  if (body_) {
    bodyLayout_->removeWidget(body_);
    body_->deleteLater();
  }
  body_ = body;
  shown_ = state;
  bodyLayout_->addWidget(body_);
}

void IntentsScreen::render() {
  // Reads the state afresh instead of taking it from the listener, so that a new query and a new
  // list go through the same path.
  const AsyncValue<ConversationList> value = container_.readState(conversationsProvider);
  const ConversationList* list = value.valueOrNull();
  // Both describe the body about to be replaced. noMatch_ points into it and would dangle once
  // that body is deleted, so it is cleared before any of the returns below.
  ids_.clear();
  noMatch_ = nullptr;
  if (!list) {
    // The error view appears only when there is no list at all; while the provider still holds
    // one, the rows are drawn from it.
    if (value.hasError())
      setBody(new ErrorView(value.error(),
                            [this] {
                              detach(container_.read(conversationsProvider)->refresh(),
                                     "intents retry");
                            }),
              QStringLiteral("error"));
    else
      setBody(new LoadingView, QStringLiteral("loading"));
    return;
  }
  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 8, 0, 0);
  column->setSpacing(10);
  // This tests the provider's list, not the search result: without conversations the query plays
  // no part, and the invitation to start an intent is shown whatever was typed.
  if (list->isEmpty()) {
    column->addSpacing(32);
    auto* badge = new TargetGlyph(44, AppPalette::of(this).primary);
    column->addWidget(badge, 0, Qt::AlignHCenter);
    auto* title =
        new StyledText(QStringLiteral("No intents yet"), TextStyle{.size = 20, .weight = 500});
    title->setAlignment(Qt::AlignHCenter);
    column->addWidget(title);
    auto* text = new StyledText(
        QStringLiteral("Tell Brivo what you want to make happen, and it shows up here."),
        TextStyle{.size = 15}, [](const AppPalette& p) { return p.muted; });
    text->setAlignment(Qt::AlignHCenter);
    column->addWidget(text);
    column->addWidget(
        new InkPill(
            QStringLiteral("New Intent"),
            [this] { navigate(this, container_, QStringLiteral("/intents/new")); },
            PillOptions{.leading = new TargetGlyph(18, AppPalette::of(this).onPrimary),
                        .expand = false,
                        .key = QStringLiteral("intents-empty-new")}),
        0, Qt::AlignHCenter);
    column->addStretch(1);
    setBody(body, QStringLiteral("empty"));
    return;
  }
  for (const Conversation& c : *list) {
    // ids_ collects only the rows that pass the search, in the provider's order. With three
    // conversations and a query none of them matches, it stays empty and the state below becomes
    // "no-match" rather than "empty".
    if (!intentMatches(c, query_)) continue;
    ids_ << c.id;
    auto* row = new IntentRow(c);
    // The id here and the conversation below are captured by value. `c` refers to an element of
    // the provider's list, and the row can be clicked after that list has been replaced.
    connect(row, &IntentRow::clicked, this,
            [this, id = c.id] { navigate(this, container_, AppRoutes::intent(id)); });
    connect(row, &IntentRow::actionsRequested, this,
            [this, c] { detach(showConversationActions(this, container_, c), "intent actions"); });
    column->addWidget(row);
  }
  if (ids_.isEmpty()) {
    noMatch_ = new StyledText(
        QStringLiteral("No intents match \"") + query_.trimmed() + QStringLiteral("\"."),
        TextStyle{.size = 15}, [](const AppPalette& p) { return p.muted; });
    noMatch_->setAlignment(Qt::AlignHCenter);
    column->addSpacing(24);
    column->addWidget(noMatch_);
  }
  // Takes up the spare height, so that a few rows stay together at the top instead of spreading
  // over the page.
  column->addStretch(1);
  setBody(body, ids_.isEmpty() ? QStringLiteral("no-match") : QStringLiteral("list"));
}

// ---------------------------------------------------------------------------------------------

const QStringList& NewIntentScreen::examples() {
  // Built on the first call and kept for the whole run, so the returned reference stays valid and
  // the constructor's loop can call this on each pass without making the list again.
  static const QStringList kExamples = {"Plan our Japan trip",
                                        "Coordinate our daughter's music classes",
                                        "Get fit",
                                        "Plan Dad's 75th birthday",
                                        "Manage our home",
                                        "Launch our new product",
                                        "Organize our family holiday",
                                        "Find and move into a new house"};
  return kExamples;
}

NewIntentScreen::NewIntentScreen(ProviderContainer& container, std::optional<QString> outcome,
                                 QWidget* parent)
    : QWidget(parent), container_(container), keep_(container.keep(newChatProvider)) {
  setObjectName(QStringLiteral("NewIntentScreen"));
  QVBoxLayout* column = scrollingColumn(this, 16);
  column->addWidget(new PageHeader(
      PageHeaderVariant::back, QStringLiteral("New intent"),
      PageHeaderOptions{.onBack = [this] { goBack(this, QStringLiteral("/intents")); }}));
  auto* headline =
      new StyledText(QStringLiteral("What do you want to make happen?"), displayStyle({}, 25));
  column->addWidget(headline);
  auto* field = new BrivoField({.hint = QStringLiteral("Plan our Japan trip"),
                                .minLines = 3,
                                .maxLines = 6,
                                .key = QStringLiteral("new-intent-field"),
                                .onChanged = [this](const QString&) { sync(); },
                                .text = outcome.value_or(QString())});
  field_ = field->textEdit();
  column->addWidget(field);
  auto* chips = new QWidget;
  auto* flow = new QVBoxLayout(chips);
  flow->setContentsMargins(0, 0, 0, 0);
  flow->setSpacing(8);
  QHBoxLayout* chipRow = nullptr;
  // Lays the chips out two to a row: an even index opens a row, an odd one closes it with a
  // stretch that keeps the chips to the left. The eight examples fill four rows. With seven, the
  // chip at index 6 would open the last row and, being the last, close it too.
  for (int i = 0; i < examples().size(); ++i) {
    if (i % 2 == 0) {
      chipRow = new QHBoxLayout;
      chipRow->setSpacing(8);
      flow->addLayout(chipRow);
    }
    const QString example = examples()[i];
    auto* chip = new ChipPill(example, false, [this, example] { fill(example); });
    chips_ << chip;
    chipRow->addWidget(chip);
    if (i % 2 == 1 || i + 1 == examples().size()) chipRow->addStretch(1);
  }
  column->addWidget(chips);
  continue_ = new InkPill(
      QStringLiteral("Continue"), [this] { detach(proceed(), "start an intent"); },
      PillOptions{.leading = new TargetGlyph(18, AppPalette::of(this).onPrimary),
                  .key = QStringLiteral("new-intent-continue")});
  column->addWidget(continue_);
  column->addStretch(1);
  // sync() uses field_, continue_ and chips_, so it is called once all three are filled. It leaves
  // the button enabled when an outcome was passed in and disabled when the field starts blank.
  sync();
}

// Replaces whatever was typed. setPlainText() puts the cursor at the start, so it is moved to the
// end for the user to type on; textCursor() returns a copy, which takes effect only when set back.
void NewIntentScreen::fill(const QString& text) {
  field_->setPlainText(text);
  QTextCursor cursor = field_->textCursor();
  cursor.movePosition(QTextCursor::End);
  field_->setTextCursor(cursor);
}

// Must run after every change of starting_ as well as of the text, since nothing else updates the
// controls. Text of spaces alone counts as blank and keeps the button disabled. While a start is
// under way the field and the chips are locked too, so the text on screen stays the one that was
// sent.
void NewIntentScreen::sync() {
  const bool ready = !field_->toPlainText().trimmed().isEmpty() && !starting_;
  continue_->setLabel(starting_ ? QStringLiteral("Starting…") : QStringLiteral("Continue"));
  continue_->setEnabled(ready);
  field_->setReadOnly(starting_);
  field_->setEnabled(!starting_);
  for (ChipPill* chip : chips_) chip->setEnabled(!starting_);
}

QCoro::Task<> NewIntentScreen::proceed() {
  const QString text = field_->toPlainText().trimmed();
  if (text.isEmpty() || starting_) co_return;
  // Set before the first wait, so that a second click meanwhile ends at the check above and
  // doesn't start another chat.
  starting_ = true;
  sync();
  // The screen can be closed while start() is waiting. No member may be touched after the wait
  // until this pointer has been checked.
  QPointer self(this);
  auto chat = container_.read(newChatProvider);
  const std::optional<QString> id = co_await chat->start(text);
  if (!self) co_return;
  // On success starting_ stays true, so the form remains locked while the route changes. Without
  // an id the form is unlocked with its text still in place, and the user can try again.
  if (id) {
    navigate(this, container_, AppRoutes::intent(*id));
    co_return;
  }
  starting_ = false;
  sync();
  showMessage(this, QString::fromUtf8(kCouldNotStartIntentText));
}

// ---------------------------------------------------------------------------------------------

IntentDetailScreen::IntentDetailScreen(ProviderContainer& container, QString conversationId,
                                       QWidget* parent)
    : QWidget(parent),
      thread_(new ThreadScreen(container, std::move(conversationId), ThreadLayout::group)) {
  setObjectName(QStringLiteral("IntentDetailScreen"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  // thread_ was created without a parent; adding it to the layout makes it a child of this screen,
  // which then deletes it.
  column->addWidget(thread_);
}

void registerIntentScreens(ScreenRegistry& registry) {
  registry.add(ScreenId::intents, [](ProviderContainer& container, const ScreenArgs&) {
    return static_cast<QWidget*>(new IntentsScreen(container));
  });
  // The cast gives the lambda the return type QWidget*, which the detail factory below spells out
  // instead. The outcome argument becomes the form's initial text, and without one the field
  // starts blank.
  registry.add(ScreenId::newIntent, [](ProviderContainer& container, const ScreenArgs& args) {
    return static_cast<QWidget*>(new NewIntentScreen(container, args.outcome));
  });
  registry.add(ScreenId::intentDetail,
               [](ProviderContainer& container, const ScreenArgs& args) -> QWidget* {
                 // The detail screen takes a plain string, so a route without an id passes an
                 // empty one.
                 return new IntentDetailScreen(container, args.id.value_or(QString()));
               });
}
