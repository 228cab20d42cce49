#pragma once

#include <qcoro/qcorotask.h>

#include <any>
#include <functional>
#include <optional>

#include "core/design/motion.h"
#include "core/design/text_style.h"
#include "core/widgets/modal_overlay.h"
#include "core/widgets/modal_result.h"

class QAbstractButton;
class QScrollArea;
class ViewInsets;

// The app's modal bottom sheet: a card-colour panel with rounded top corners over the window,
// a fixed header (optional handle, close button) and the content scrolling below it.
class BrivoSheet : public ModalOverlay {
  Q_OBJECT
 public:
  using Builder = std::function<QWidget*(BrivoSheet& sheet)>;
  static constexpr int kHeaderHeight = 52;
  static constexpr int kMaxWidth = 640;
  static constexpr Clock::Duration kEnter{250};

  BrivoSheet(QWidget* window, const Builder& builder, bool handle,
             std::function<void(std::optional<std::any>)> done);
  ~BrivoSheet() override;

  // The sheet that holds a widget, or null.
  static BrivoSheet* of(const QWidget* context);

  // Closes the sheet with a value for its caller.
  void popWith(std::any value);

  bool hasHandle() const { return handle_; }
  QAbstractButton* closeButton() const { return close_; }
  QScrollArea* scrollArea() const { return scroll_; }
  QWidget* content() const { return content_; }
  QWidget* sheetPanel() const { return panel_; }

 protected:
  QWidget* panel() const override { return panel_; }
  void layoutPanel() override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  bool event(QEvent* event) override;

 private:
  QWidget* panel_;
  QAbstractButton* close_;
  QScrollArea* scroll_;
  QWidget* content_ = nullptr;
  bool handle_;
  std::function<void(std::optional<std::any>)> done_;
  std::shared_ptr<ViewInsets> insets_;
  ClockAnimation* enter_;
};

// The title of a sheet that has no look of its own, the one the connect, track and manage sheets
// have: sheets a user meets one after another then read as one family.
TextStyle sheetTitleStyle();

BrivoSheet* openBrivoSheet(QWidget* context, const BrivoSheet::Builder& builder, bool handle,
                           std::function<void(std::optional<std::any>)> done);

// Opens the sheet and completes with the value its content pops it with, or nothing when it is
// closed any other way (close button, tapping outside, the back action).
template <class T>
QCoro::Task<std::optional<T>> showBrivoSheet(QWidget* context, BrivoSheet::Builder builder,
                                             bool handle = true) {
  ResultSlot<std::optional<std::any>> result;
  openBrivoSheet(context, builder, handle, result.setter());
  const std::optional<std::any> value = co_await result.wait();
  if (!value) co_return std::nullopt;
  if (const T* typed = std::any_cast<T>(&*value)) co_return *typed;
  co_return std::nullopt;
}
