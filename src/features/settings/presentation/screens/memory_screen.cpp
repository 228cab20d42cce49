/*
 * Builds the memory page: a box for adding a fact above the list of remembered ones. The composer
 * keeps its state in busy_ and error_, and render carries both over to the widgets, so a change to
 * either is followed by a render. Adding and forgetting go through the memories notifier, and the
 * list binding builds rows from that notifier's records with buildRow. The container is held by
 * reference and must outlive the page.
 */
#include "features/settings/presentation/screens/memory_screen.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "core/di/core_providers.h"
#include "core/errors/app_exception.h"
#include "core/errors/detach.h"
#include "core/navigation/screen_registry.h"
#include "core/utils/time_format.h"
#include "core/widgets/brivo_loader.h"

namespace {

constexpr int kButtonGap = 10;

}  // namespace

// ---- composer ----

MemoryComposer::MemoryComposer(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), container_(container) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* row = new QHBoxLayout;
  row->setSpacing(kButtonGap);
  field_ = new BrivoField({
      .hint = QStringLiteral("Tell me something about you"),
      .minLines = 1,
      .maxLines = 4,
      .key = QStringLiteral("memory-field"),
      .onChanged =
          [this](const QString&) {
            // One change per keystroke, and only while a message is shown.
            if (!error_) return;
            error_.reset();
            render();
          },
      .capitalization = TextCapitalization::sentences,
      .keyboardType = KeyboardType::multiline,
      .action = KeyboardAction::done,
      .onSubmit = [this](const QString&) { detach(submit(), "memory: add"); },
  });
  row->addWidget(field_, 1, Qt::AlignBottom);
  add_ = new InkPill(QStringLiteral("Add"), [this] { detach(submit(), "memory: add"); },
                     {.expand = false,
                      .height = 46,
                      .fontSize = 13,
                      .padding = 20,
                      .key = QStringLiteral("memory-add")});
  // The loader takes the label's place while an add is in flight, at the same width.
  add_->setFixedWidth(add_->sizeHint().width());
  // A child of the button but in no layout, so render has to place it by hand.
  loader_ = new BrivoLoader(18, std::nullopt, add_);
  loader_->hide();
  row->addWidget(add_, 0, Qt::AlignBottom);
  column->addLayout(row);
  errorText_ = new StyledText({}, TextStyle{.size = 12, .lineHeight = 1.3},
                              [](const AppPalette& p) { return p.danger; });
  errorText_->setObjectName(QStringLiteral("memory-error"));
  errorText_->setContentsMargins(4, 8, 0, 0);
  errorText_->hide();
  column->addWidget(errorText_);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  // Brings the widgets in line with the starting state, idle and without an error.
  render();
}

// Sets every widget that depends on busy_ or error_, whatever changed, so it can be called at any
// time. While busy, the field is disabled and the button has no tap handler.
void MemoryComposer::render() {
  field_->editor()->setEnabled(!busy_);
  add_->setLabel(busy_ ? QString() : QStringLiteral("Add"));
  add_->setOnTap(busy_ ? std::function<void()>() : [this] { detach(submit(), "memory: add"); });
  loader_->setVisible(busy_);
  if (busy_) {
    // Centres the loader in the button: an 18 by 18 loader in a button 80 wide and 46 high lands
    // at (80 - 18) / 2 = 31 and (46 - 18) / 2 = 14.
    const QSize size = loader_->sizeHint();
    loader_->setGeometry((add_->width() - size.width()) / 2, (add_->height() - size.height()) / 2,
                         size.width(), size.height());
  }
  errorText_->setText(error_.value_or(QString()));
  errorText_->setVisible(error_.has_value());
}

QCoro::Task<> MemoryComposer::submit() {
  const QString text = field_->text().trimmed();
  // Enter and the button both lead here, so the busy test keeps a second call from sending the
  // same text twice. Text of spaces alone is empty after trimming and sends nothing.
  if (text.isEmpty() || busy_) co_return;
  // The composer can be destroyed while the add is in flight; the guarded pointer then turns null.
  QPointer<MemoryComposer> self(this);
  // Read before render disables the editor, since a disabled widget loses the keyboard focus.
  const bool hadFocus = field_->editor()->hasFocus();
  busy_ = true;
  error_.reset();
  render();
  auto memories = container_.read(memoriesProvider);
  std::optional<QString> failure;
  try {
    co_await memories->add(text);
  } catch (const std::exception& error) {
    // Kept in a local, because the members may be touched only after the check on self below.
    failure = describeError(error);
  }
  if (!self) co_return;
  busy_ = false;
  if (failure)
    error_ = failure;
  else
    field_->setText(QString());
  render();
  // Comes after render, which enables the editor again; a disabled one would not take the focus.
  if (hadFocus) field_->editor()->setFocus(Qt::OtherFocusReason);
}

// ---- screen ----

MemoryScreen::MemoryScreen(ProviderContainer& container, QWidget* parent)
    : MemoryScreen(container, new MemoryComposer(container), parent) {}

// Takes the composer ready-made, so that the same pointer can go to the base page's options and to
// composer_.
MemoryScreen::MemoryScreen(ProviderContainer& container, MemoryComposer* composer, QWidget* parent)
    : SettingsListPage(
          {
              .title = QStringLiteral("Memory"),
              .intro =
                  QStringLiteral("What Brivo knows about you. Add things, remove what's wrong."),
              .refresh = [&container] { return container.read(memoriesProvider)->refresh(); },
              .add = composer,
              .emptyTitle = QStringLiteral("Nothing remembered yet"),
              .emptyMessage =
                  QStringLiteral("Tell Brivo something about you, like \"I prefer aisle seats\"."),
              .emptyPose = BrivoPose::remembering,
          },
          parent),
      container_(container),
      composer_(composer) {
  setObjectName(screenName(ScreenId::memory));
  // Created in the body, once container_ is set, because building a row reads it. As the last
  // member declared, the binding is destroyed first, while the rest of the screen still stands.
  binding_ = std::make_unique<SettingsListBinding<MemoriesNotifier>>(
      this, container, memoriesProvider, [this](const Memory& memory) { return buildRow(memory); });
}

// Builds one row: the text with its time below, and the forget button at the top right.
QWidget* MemoryScreen::buildRow(const Memory& memory) {
  auto* content = new QWidget;
  auto* row = new QHBoxLayout(content);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(8);
  auto* column = new QVBoxLayout;
  column->setSpacing(0);
  auto* text = new StyledText(memory.text, TextStyle{.size = 14, .lineHeight = 1.35}, &ink);
  text->setObjectName(QStringLiteral("memory-text-") + memory.id);
  column->addWidget(text);
  column->addSpacing(8);
  // The time is worded once, when the row is built, and does not move on by itself.
  auto* when = new StyledText(shortTime(memory.createdAt, *container_.read(clockProvider)),
                              TextStyle{.size = 10, .letterSpacing = 0.4}, &muted);
  column->addWidget(when);
  row->addLayout(column, 1);
  // Made before the button, whose handler needs the tile to show a failed delete on.
  auto* tile = new SettingsTile(content);
  // The handler runs long after this call, so it captures a copy of the id, not the memory
  // reference.
  const QString id = memory.id;
  auto* forget = new DeleteButton(
      [this, tile, id] {
        // No confirmation: a memory is easy to add again.
        auto memories = container_.read(memoriesProvider);
        runShowingErrors(tile, memories->remove(id));
      },
      QStringLiteral("Forget"));
  forget->setObjectName(QStringLiteral("forget-") + id);
  row->addWidget(forget, 0, Qt::AlignTop);
  return tile;
}
