#pragma once

#include <qcoro/qcorotask.h>

#include <QMap>
#include <QPointer>
#include <QString>
#include <any>
#include <exception>
#include <functional>
#include <map>
#include <optional>
#include <variant>

#include "core/design/brand.h"
#include "core/design/pills.h"
#include "core/design/styled_text.h"
#include "core/di/async_value.h"
#include "core/di/provider_container.h"
#include "core/widgets/brivo_sheet.h"
#include "core/widgets/icon_action.h"
#include "core/widgets/page_layout.h"

class QScrollArea;
class RefreshButton;
class QVBoxLayout;
class ScreenHeader;

// The card of one settings row: the card colour at 60 %, a hairline border, corners of 16.
class SettingsTile : public QWidget {
  Q_OBJECT
 public:
  static constexpr qreal kRadius = 16;

  explicit SettingsTile(QWidget* child, std::optional<QMargins> padding = std::nullopt,
                        QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent*) override;
};

// The small bin of a settings row. The screens confirm before deleting where they should.
class DeleteButton : public IconAction {
  Q_OBJECT
 public:
  explicit DeleteButton(std::function<void()> onPressed,
                        const QString& tooltip = QStringLiteral("Delete"),
                        QWidget* parent = nullptr);
};

// The add button under a settings header: filled, a plus and the label, at the left.
class AddPill : public InkPill {
  Q_OBJECT
 public:
  AddPill(const QString& label, std::function<void()> onTap, const QString& key = {},
          QWidget* parent = nullptr);
};

// The title of a form in a sheet.
class FormTitle : public StyledText {
  Q_OBJECT
 public:
  explicit FormTitle(const QString& text, QWidget* parent = nullptr);
};

// A form field with its check: the field, and under it the check's message once the form was
// validated and the value fails (the message goes again as soon as the value passes).
class FormField : public QWidget {
  Q_OBJECT
 public:
  using Validator = std::function<std::optional<QString>(const QString&)>;

  FormField(BrivoFieldOptions options, Validator validator, QWidget* parent = nullptr);

  BrivoField* field() const { return field_; }
  QString text() const;
  // Shows the check's message, if any; true when the value passes.
  bool validate();
  std::optional<QString> errorShown() const;

 private:
  BrivoField* field_;
  StyledText* error_;
  Validator validator_;
};

// The check of a required text: blank (after trimming) gives "Required".
std::optional<QString> requiredText(const QString& value);

// Opens a settings form in the app's bottom sheet (a handle, room on both sides and below, the
// form scrolling when it is taller than the space) and completes with the value the sheet is
// closed with: none when it is dismissed or closed without one.
BrivoSheet::Builder formSheetBuilder(std::function<QWidget*()> form);
template <class T = std::monostate>
QCoro::Task<std::optional<T>> showFormSheet(QWidget* context, std::function<QWidget*()> form) {
  // Not a coroutine itself: a function object handed to a call inside co_await is not safe with
  // every compiler.
  return showBrivoSheet<T>(context, formSheetBuilder(std::move(form)), true);
}
// The same without waiting for the sheet to close.
void openFormSheet(QWidget* context, std::function<QWidget*()> form);
// Closes the sheet that holds the form, with a value for showFormSheet's caller.
void closeFormSheet(QWidget* form, std::any value = {});

// Runs a user's operation from a widget; a failure becomes an error toast while the widget is
// still there, and is dropped once it has gone.
void runShowingErrors(QWidget* context, QCoro::Task<> task);

// The page of every settings list: a header with the title, the intro and a refresh button, an
// optional add control under it, then the list in its state: loading, the error with a retry,
// the empty state, or the rows, each fading in a little later than the one before. F5 and the
// refresh button run the refresh action (a desktop has no pull-down gesture).
class SettingsListPage : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kMaxWidth = 680;

  struct Options {
    QString title;
    QString intro;
    qreal titleSize = 18;
    std::function<QCoro::Task<>()> refresh;
    QWidget* add = nullptr;
    QString emptyTitle;
    QString emptyMessage;
    BrivoPose emptyPose = BrivoPose::thinking;
  };

  // One row as the list wants it: its identity, whether it differs from what was drawn for that
  // identity before, and how to draw it.
  struct Row {
    QString id;
    bool changed = true;
    std::function<QWidget*()> build;
  };

  explicit SettingsListPage(Options options, QWidget* parent = nullptr);

  void showLoading();
  void showFailure(std::exception_ptr error);
  void showEmpty();
  void showRows(const QList<Row>& rows);
  // Changes the empty state's texts (also while it is shown).
  void setEmptyTexts(const QString& title, const QString& message);

  // The refresh action, once at a time.
  QCoro::Task<> refresh();
  bool refreshing() const { return refreshing_; }

  ScreenHeader* header() const { return header_; }
  RefreshButton* refreshButton() const { return refreshButton_; }
  QScrollArea* scrollArea() const { return scroll_; }
  // The state shown: "loading", "error", "empty" or "rows".
  QString shownState() const { return shown_; }
  // The rows' widgets, by identity.
  QWidget* rowWidget(const QString& id) const;
  QStringList rowIds() const { return order_; }
  // The entrance time of the row at a position.
  static Clock::Duration rowEntrance(int index);

 protected:
  bool event(QEvent* event) override;

 private:
  class RowSlot;
  void setBody(QWidget* body, const QString& state);

  Options options_;
  ScreenHeader* header_;
  RefreshButton* refreshButton_;
  QScrollArea* scroll_;
  QVBoxLayout* bodyLayout_;
  QWidget* body_ = nullptr;
  QWidget* rowsBox_ = nullptr;
  QVBoxLayout* rowsLayout_ = nullptr;
  QMap<QString, RowSlot*> slots_;
  QStringList order_;
  QString shown_;
  bool refreshing_ = false;
};

// Keeps a page in step with one settings list: every published state redraws it, and a row is
// rebuilt only when its record changed.
template <class N>
class SettingsListBinding {
 public:
  using List = typename N::List;
  using Item = typename List::value_type;
  using RowBuilder = std::function<QWidget*(const Item&)>;

  SettingsListBinding(SettingsListPage* page, ProviderContainer& container,
                      const NotifierProvider<N>& provider, RowBuilder build,
                      std::function<void()> beforeRender = {})
      : page_(page), build_(std::move(build)), beforeRender_(std::move(beforeRender)) {
    subscription_ = container.listen(
        provider, [this](const AsyncValue<List>& state) { render(state); }, Fire::now);
  }

  const AsyncValue<List>& state() const { return state_; }

 private:
  void render(const AsyncValue<List>& state) {
    state_ = state;
    if (!page_) return;
    if (beforeRender_) beforeRender_();
    const List* list = state.valueOrNull();
    if (!list) {
      drawn_.clear();
      if (state.hasError())
        page_->showFailure(state.error());
      else
        page_->showLoading();
      return;
    }
    if (list->isEmpty()) {
      drawn_.clear();
      page_->showEmpty();
      return;
    }
    QList<SettingsListPage::Row> rows;
    std::map<QString, Item> drawn;
    for (const Item& item : *list) {
      const auto before = drawn_.find(item.id);
      const bool changed = before == drawn_.end() || !(before->second == item);
      rows.append({item.id, changed, [this, item] { return build_(item); }});
      drawn.insert_or_assign(item.id, item);
    }
    drawn_ = std::move(drawn);
    page_->showRows(rows);
  }

  QPointer<SettingsListPage> page_;
  RowBuilder build_;
  std::function<void()> beforeRender_;
  AsyncValue<List> state_ = AsyncValue<List>::loading();
  std::map<QString, Item> drawn_;
  Subscription subscription_;
};
