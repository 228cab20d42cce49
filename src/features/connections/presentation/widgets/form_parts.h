#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <memory>

#include "core/design/bits.h"
#include "core/design/design_utils.h"

class ClockAnimation;
class Navigator;
class ProviderContainer;
class QBoxLayout;
class QScrollArea;
class QVBoxLayout;
class GlassBox;
class IconView;
class StyledText;
class VaultCheck;

// The small parts the connection form, its preferences and the contact answer field share.

// A frosted card holding its children in one column, each as wide as the card.
class FormCard : public QWidget {
  Q_OBJECT
 public:
  explicit FormCard(const QList<QWidget*>& children, QWidget* parent = nullptr);
  void add(QWidget* child);

 private:
  QVBoxLayout* column_;
};

// The small upper-case label above a field.
class FieldLabel : public SectionCaps {
  Q_OBJECT
 public:
  explicit FieldLabel(const QString& text, QWidget* parent = nullptr);
};

// Two options on one rounded track; the chosen one is filled with ink and checked. Tapping an
// option reports its index (chosen), also when it is already chosen; the owner shows the new
// choice with setSelected. Options are "two-way-0" and "two-way-1".
class TwoWaySwitch : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kHeight = 44;

  TwoWaySwitch(const QString& first, const QString& second, int selected,
               QWidget* parent = nullptr);

  void setSelected(int index);
  int selected() const { return selected_; }
  QAbstractButton* option(int index) const;
  // How far the fill has moved towards the second option (0..1; moves over 180 ms).
  qreal position() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 signals:
  void chosen(int index);

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;

 private:
  class Option;
  int selected_;
  QList<Option*> options_;
  ClockAnimation* slide_;
};

// A pill 48 high showing the chosen item's label with an expand mark; a tap lists every item, and
// choosing one reports its index (chosen; the owner maps it to its item and shows the new choice).
// Closing the list without a choice changes nothing.
class PillDropdown : public Tappable {
  Q_OBJECT
 public:
  PillDropdown(QStringList labels, int selected, QWidget* parent = nullptr);

  QStringList labels() const { return labels_; }
  int selected() const { return selected_; }
  QString shownLabel() const { return labels_.value(selected_); }
  // New items, or a new choice among them.
  void setChoices(QStringList labels, int selected);
  // Opens the list (also what a tap does).
  void open();

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 signals:
  void chosen(int index);

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QStringList labels_;
  int selected_;
};

// A field 48 high showing a time ("--:--" in muted while there is none) with a clock mark; a tap
// (clicked) asks for a time.
class TimeField : public Tappable {
  Q_OBJECT
 public:
  static constexpr auto kNoTime = "--:--";

  explicit TimeField(const QString& time, QWidget* parent = nullptr);
  void setTime(const QString& time);
  QString shownText() const;

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QString time_;
};

// A label and a check box in one tappable row; a tap reports the opposite of the shown value
// (changed); the owner shows the new value with setValue.
class CheckRow : public Tappable {
  Q_OBJECT
 public:
  CheckRow(const QString& label, bool value, QWidget* parent = nullptr);
  void setValue(bool value);
  bool value() const { return value_; }
  VaultCheck* checkBox() const { return check_; }

 signals:
  void changed(bool value);

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  bool value_;
  VaultCheck* check_;
};

// A rule with the word "or" in its middle.
class OrDivider : public QWidget {
  Q_OBJECT
 public:
  explicit OrDivider(QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent*) override;
};

// A label (FieldLabel) above a control.
QWidget* labelledControl(const QString& label, QWidget* control);

// Lets a tappable row of text narrow to its page: a button otherwise never shrinks below its
// natural width, so one long line would widen the whole page; the row's texts cut or wrap instead.
void letRowShrink(QWidget* row);

// An empty widget of a fixed height, a gap in a column.
QWidget* fixedGap(int height);

// Shows next in the layout in place of current (hidden, then deleted later), and makes it current.
void replaceBody(QBoxLayout* layout, QWidget*& current, QWidget* next);

// The navigator that shows the widget, else the application's.
std::shared_ptr<Navigator> navigatorFor(QWidget* widget, ProviderContainer& container);
