/*
 * Shows a small form that takes a sentence about the user's day and sends it off as a new chat.
 * Typing and sending both lead to render, the one place that decides whether the pill has anything
 * to run. A tap runs askBrivo, which marks the send as under way, waits for the chat to start and
 * pops the sheet with its id. showAddToDaySheet builds the form inside a sheet and waits for that
 * result.
 */
#include "features/daymap/presentation/widgets/add_to_day_sheet.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPointer>
#include <QVBoxLayout>

#include "core/design/brand.h"
#include "core/design/pills.h"
#include "core/design/styled_text.h"
#include "core/errors/detach.h"
#include "core/errors/settle.h"
#include "core/widgets/brivo_sheet.h"
#include "core/widgets/dialogs.h"
#include "core/widgets/icon_action.h"
#include "core/widgets/page_layout.h"
#include "core/widgets/wrap_row.h"
#include "features/conversations/presentation/providers/chat_starter.h"

const QStringList& AddToDaySheet::examples() {
  static const QStringList list{
      QStringLiteral("Dinner with Korin tomorrow at 8 PM"),
      QStringLiteral("Dentist Tuesday afternoon"),
      QStringLiteral("Gym sometime tomorrow morning"),
  };
  return list;
}

AddToDaySheet::AddToDaySheet(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), container_(container) {
  setObjectName(QStringLiteral("add-to-day"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 4, 0, 12);
  column->setSpacing(0);

  auto* top = new QHBoxLayout;
  top->setSpacing(12);
  top->addWidget(new BrivoMascot(BrivoPose::hero, 44), 0, Qt::AlignVCenter);
  auto* words = new QVBoxLayout;
  words->setSpacing(2);
  words->addWidget(new StyledText(QStringLiteral("Tell Brivo"), sheetTitleStyle(), &ink));
  words->addWidget(
      new StyledText(QStringLiteral("What's happening?"), TextStyle{.size = 13.5}, &muted));
  top->addLayout(words, 1);
  auto* close = new IconAction(BrivoIcon::close, QStringLiteral("Close"), [this] {
    if (BrivoSheet* sheet = BrivoSheet::of(this)) sheet->dismiss();
  });
  close->setObjectName(QStringLiteral("day-add-close"));
  top->addWidget(close, 0, Qt::AlignTop);
  column->addLayout(top);
  column->addSpacing(16);

  field_ = new BrivoField({
      .hint = QString::fromUtf8("Dinner with Korin tomorrow at 8…"),
      .minLines = 3,
      .maxLines = 5,
      .key = QStringLiteral("day-add-ask-field"),
      .onChanged = [this](const QString&) { render(); },
      .autofocus = true,
      .capitalization = TextCapitalization::sentences,
      .keyboardType = KeyboardType::multiline,
  });
  column->addWidget(field_);
  column->addSpacing(12);

  auto* chips = new WrapRow(8);
  for (const QString& example : examples()) {
    auto* chip = new ChipPill(example, false, [this, example] { useExample(example); });
    chips->add(chip);
  }
  column->addWidget(chips);
  column->addSpacing(18);

  ask_ = new InkPill(QStringLiteral("Understand this"), {},
                     {.icon = BrivoIcon::sparkles, .key = QStringLiteral("day-add-ask")});
  column->addWidget(ask_);
  // Needs field_ and ask_ to exist already. The field is still empty here, so the pill begins with
  // nothing to run.
  render();
}

// Replaces whatever was typed. The cursor goes to the end so that the user can carry on from the
// example.
void AddToDaySheet::useExample(const QString& example) {
  field_->setText(example);
  if (QPlainTextEdit* edit = field_->textEdit()) edit->moveCursor(QTextCursor::End);
}

void AddToDaySheet::render() {
  // Blank input counts as empty: three spaces trim to nothing, so the pill gets an empty callback.
  const bool ready = !sending_ && !field_->text().trimmed().isEmpty();
  ask_->setOnTap(ready ? std::function<void()>([this] { detach(askBrivo(), "add to day: ask"); })
                       : std::function<void()>());
}

QCoro::Task<> AddToDaySheet::askBrivo() {
  const QString text = field_->text().trimmed();
  // Checked here as well as in render, because this method is public and can be called without the
  // pill.
  if (text.isEmpty() || sending_) co_return;
  // The widget may be destroyed during the wait. The QPointer then turns null, and the coroutine
  // ends before touching a member.
  QPointer<AddToDaySheet> self(this);
  ProviderContainer& container = container_;
  sending_ = true;
  render();
  auto starter = container.read(chatStarterProvider);
  // A named local, so the captured starter and text stay in this coroutine's frame throughout the
  // wait.
  auto start = [starter, text] { return starter->start(text); };
  const auto [id, failure] = co_await settle(start);
  if (!self) co_return;
  if (failure) {
    // Cleared before render, which would otherwise leave the pill without a callback.
    sending_ = false;
    render();
    showError(this, failure);
    co_return;
  }
  // sending_ stays true after a success, so a second chat can't be started from a sheet that is
  // going away.
  if (BrivoSheet* sheet = BrivoSheet::of(this)) sheet->popWith(ChatStarted{*id});
}

QCoro::Task<std::optional<ChatStarted>> showAddToDaySheet(QWidget* context,
                                                          ProviderContainer& container) {
  if (!context) co_return std::nullopt;
  // The builder keeps only this pointer, so the container has to outlive the sheet.
  ProviderContainer* scope = &container;
  const BrivoSheet::Builder builder = [scope](BrivoSheet& sheet) -> QWidget* {
    // The sheet's own row holds the close button.
    sheet.closeButton()->hide();
    return new AddToDaySheet(*scope);
  };
  std::optional<ChatStarted> started =
      co_await showBrivoSheet<ChatStarted>(context, builder, false);
  co_return started;
}
