#pragma once

#include <qcoro/qcorotask.h>

#include <QString>
#include <QTime>
#include <exception>
#include <functional>
#include <optional>

#include "core/widgets/brivo_toast.h"
#include "core/widgets/modal_overlay.h"

class QAbstractButton;
class QLineEdit;
class QPlainTextEdit;
class QVBoxLayout;
class SegmentedPills;
class StyledText;

// The error toast with the sentence describeError makes of the error.
void showError(QWidget* context, std::exception_ptr error);
void showError(QWidget* context, const std::exception& error);
// A toast of the given kind.
void showMessage(QWidget* context, const QString& text, ToastKind kind = ToastKind::info);

// The dialog card: card colour, radius 28, hairline border. Taps on it stay on it.
class DialogPanel : public QWidget {
 public:
  explicit DialogPanel(QWidget* parent);

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* e) override;
};

// The column of a dialog card: its padding, with the title (key "dialog-title") on top.
QVBoxLayout* dialogColumn(QWidget* panel, const QString& title);
// Puts a dialog card in the middle of its overlay, as wide as the overlay allows within the
// dialogs' limits and as high as its content asks for at that width.
void placeDialog(QWidget* overlay, QWidget* panel);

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

// A modal text question with "Cancel" and "Save". The answer is trimmed; blank is no answer.
class PromptDialog : public ModalOverlay {
  Q_OBJECT
 public:
  PromptDialog(QWidget* window, const QString& initialText, const QString& title, int maxLines,
               std::function<void(std::optional<QString>)> done);
  ~PromptDialog() override;

  QLineEdit* lineField() const { return line_; }        // one line
  QPlainTextEdit* textField() const { return multi_; }  // several lines
  QAbstractButton* saveButton() const { return save_; }
  QAbstractButton* cancelButton() const { return cancel_; }
  int maxLines() const { return maxLines_; }
  QString fieldText() const;
  // The field's height in lines now (it grows with its text up to maxLines).
  int visibleLines() const;

  // Saves what the field holds (the "Save" button and the keyboard's done action).
  void submit();

 protected:
  QWidget* panel() const override { return panel_; }
  void layoutPanel() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void growField();

  QWidget* panel_;
  QWidget* fieldBox_;
  QLineEdit* line_ = nullptr;
  QPlainTextEdit* multi_ = nullptr;
  QAbstractButton* cancel_;
  QAbstractButton* save_;
  int maxLines_;
  std::function<void(std::optional<QString>)> done_;
};

// A modal choice of a time of day: the hour and the minute (stepped with their arrows, the wheel
// or the arrow keys, or typed) and AM or PM, then "Cancel" and "OK". Closing it any other way is
// no choice.
class TimePickerDialog : public ModalOverlay {
  Q_OBJECT
 public:
  TimePickerDialog(QWidget* window, QTime initial, std::function<void(std::optional<QTime>)> done);
  ~TimePickerDialog() override;

  QTime time() const;
  void setTime(QTime time);
  QLineEdit* hourField() const { return hour_; }
  QLineEdit* minuteField() const { return minute_; }
  QAbstractButton* okButton() const { return ok_; }
  QAbstractButton* cancelButton() const { return cancel_; }

  // Chooses the time shown ("OK").
  void submit();

 protected:
  QWidget* panel() const override { return panel_; }
  void layoutPanel() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void step(QLineEdit* field, int delta);
  void display(QTime time);

  QWidget* panel_;
  QLineEdit* hour_;
  QLineEdit* minute_;
  SegmentedPills* half_;
  QAbstractButton* cancel_;
  QAbstractButton* ok_;
  std::function<void(std::optional<QTime>)> done_;
};

// Opens the dialogs over the context's window and reports the answer through done. Without a
// window the answer is no at once.
ConfirmDialog* openConfirm(QWidget* context, const QString& confirmLabel, const QString& title,
                           const ConfirmOptions& options, std::function<void(bool)> done);
PromptDialog* openPrompt(QWidget* context, const QString& initialText, const QString& title,
                         int maxLines, std::function<void(std::optional<QString>)> done);
TimePickerDialog* openTimePicker(QWidget* context, QTime initial,
                                 std::function<void(std::optional<QTime>)> done);

// The same as coroutines: true only when the user confirmed; the trimmed text, or nothing.
QCoro::Task<bool> confirm(QWidget* context, QString confirmLabel, QString title,
                          std::optional<QString> message = std::nullopt, bool destructive = false);
QCoro::Task<std::optional<QString>> promptText(QWidget* context, QString initialText, QString title,
                                               int maxLines = 1);
// The chosen time, or nothing when the picker was closed without one.
QCoro::Task<std::optional<QTime>> pickTime(QWidget* context, QTime initial);
