#pragma once

#include <qcoro/qcorotask.h>

#include <QString>
#include <functional>
#include <optional>

#include "core/widgets/modal_overlay.h"

class QAbstractButton;

struct ConfirmOptions {
  std::optional<QString> message;
  bool destructive = false;
};

// A modal yes/no question: "Cancel" then the confirm label. Closing it any other way is a no.
class ConfirmDialog : public ModalOverlay {
  Q_OBJECT
 public:
  ConfirmDialog(QWidget* window, const QString& confirmLabel, const QString& title,
                const ConfirmOptions& options, std::function<void(bool)> done);
  ~ConfirmDialog() override;

  QAbstractButton* cancelButton() const { return cancel_; }
  QAbstractButton* confirmButton() const { return confirm_; }
  QColor confirmColor() const;
  QColor cancelColor() const;

 protected:
  QWidget* panel() const override { return panel_; }
  void layoutPanel() override;

 private:
  void answer(bool yes);

  QWidget* panel_;
  QAbstractButton* cancel_;
  QAbstractButton* confirm_;
  std::function<void(bool)> done_;
};

// Opens the dialog over the context's window and reports the answer through done. Without a
// window the answer is no at once.
ConfirmDialog* openConfirm(QWidget* context, const QString& confirmLabel, const QString& title,
                           const ConfirmOptions& options, std::function<void(bool)> done);
// The same as a coroutine: true only when the user confirmed.
QCoro::Task<bool> confirm(QWidget* context, QString confirmLabel, QString title,
                          std::optional<QString> message = std::nullopt, bool destructive = false);
