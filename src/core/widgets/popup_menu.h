#pragma once

#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QStringList>
#include <functional>
#include <optional>

#include "core/widgets/modal_overlay.h"

class QAbstractButton;

// A small menu of actions opened from a button: a card of labelled rows beside the button,
// inside the window. Choosing a row closes it with that row's index; tapping elsewhere or Escape
// closes it with none. The page underneath stays visible (no scrim).
class PopupMenu : public ModalOverlay {
  Q_OBJECT
 public:
  static constexpr int kMinWidth = 168;

  PopupMenu(QWidget* window, QWidget* anchor, const QStringList& entries,
            std::function<void(std::optional<int>)> done);
  ~PopupMenu() override;

  // The row of an entry, in order ("menu-item-0" …).
  QAbstractButton* item(int index) const { return items_.value(index); }
  int count() const { return int(items_.size()); }

  void choose(int index);

 protected:
  QWidget* panel() const override { return panel_; }
  void layoutPanel() override;
  void paintEvent(QPaintEvent*) override {}

 private:
  QPointer<QWidget> anchor_;
  QWidget* panel_;
  QList<QAbstractButton*> items_;
  std::function<void(std::optional<int>)> done_;
};

PopupMenu* openPopupMenu(QWidget* anchor, const QStringList& entries,
                         std::function<void(std::optional<int>)> done);
// The index of the chosen entry, or nothing.
QCoro::Task<std::optional<int>> showPopupMenu(QWidget* anchor, QStringList entries);
