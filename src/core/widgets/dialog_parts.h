#pragma once

#include <QColor>
#include <QString>
#include <QWidget>
#include <functional>

#include "core/design/app_palette.h"
#include "core/design/design_utils.h"

class QVBoxLayout;

// What every dialog is made of: its card, its column, its place over the window, its buttons
// and its field frame. A new dialog is a ModalOverlay with a DialogPanel of these, in a file of
// its own, opened through dialogs.h.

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

// A text button of a dialog: a label in its colour on a stadium state layer.
class DialogButton : public Tappable {
 public:
  using ColorFn = std::function<QColor(const AppPalette&)>;
  DialogButton(const QString& label, ColorFn color, QWidget* parent);
  QColor color() const { return color_(AppPalette::of(this)); }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  ColorFn color_;
};

// The foot of a dialog: Cancel, then the confirming action, both at the end of the row.
struct DialogActions {
  DialogButton* cancel;
  DialogButton* confirm;
};

QColor dialogInk(const AppPalette& p);

DialogActions addDialogActions(QVBoxLayout* column, QWidget* panel, const QString& confirmLabel,
                               const QString& confirmKey,
                               DialogButton::ColorFn confirmColor = dialogInk);

// The theme's text field frame: filled card, radius 28, input border (focus border when focused).
class FieldFrame : public QWidget {
 public:
  explicit FieldFrame(QWidget* parent);
  void setField(QWidget* field) { field_ = field; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QWidget* field_ = nullptr;
};
