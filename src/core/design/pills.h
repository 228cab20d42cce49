#pragma once

#include <QLineEdit>
#include <QList>
#include <QPointer>
#include <functional>
#include <optional>

#include "core/design/brivo_icons.h"
#include "core/design/design_utils.h"
#include "core/design/motion.h"

class QPlainTextEdit;

// Options of the two action pills; most callers keep the defaults.
struct PillOptions {
  std::optional<BrivoIcon> icon;  // drawn at 18 before the label
  QWidget* leading = nullptr;     // wins over the icon while it is shown
  bool expand = true;             // as wide as the space offered
  bool fitLabel = false;          // one line scaled down to fit, instead of cut
  qreal height = 48;
  qreal fontSize = 15;
  qreal padding = 22;  // horizontal inner spacing
  QString key;         // the objectName
};

// A stadium button with a label; without a tap action it is disabled.
class PillButton : public Tappable {
  Q_OBJECT
 public:
  enum class Kind { ink, outline };

  PillButton(Kind kind, const QString& label, std::function<void()> onTap, PillOptions options,
             QWidget* parent);

  QString label() const { return label_; }
  void setLabel(const QString& label);
  void setOnTap(std::function<void()> onTap);
  // Shows or hides the leading element (a loader while busy, say); hidden, the icon is drawn.
  void setLeadingShown(bool shown);
  bool showsLeading() const;
  const PillOptions& options() const { return options_; }

  // Colours as painted now, for the state the pill is in.
  QColor fillColor() const;
  QColor labelColor() const;
  QColor outlineColor() const;  // transparent for the ink pill
  // What the label shows at the current width, and the scale applied to it.
  QString shownLabel() const;
  qreal labelScale() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;

 private:
  qreal leadingWidth() const;
  qreal labelRoom() const;
  QFont labelFont() const;

  Kind kind_;
  QString label_;
  std::function<void()> onTap_;
  PillOptions options_;
};

// The primary action: filled with the primary colour.
class InkPill : public PillButton {
  Q_OBJECT
 public:
  InkPill(const QString& label, std::function<void()> onTap, PillOptions options = {},
          QWidget* parent = nullptr)
      : PillButton(Kind::ink, label, std::move(onTap), std::move(options), parent) {}
};

// The secondary action: outlined on the card colour.
class OutlinePill : public PillButton {
  Q_OBJECT
 public:
  OutlinePill(const QString& label, std::function<void()> onTap, PillOptions options = {},
              QWidget* parent = nullptr)
      : PillButton(Kind::outline, label, std::move(onTap), std::move(options), parent) {}
};

// A selectable chip; its colours move over 200 ms when the selection changes.
class ChipPill : public Tappable {
  Q_OBJECT
 public:
  static constexpr Clock::Duration kColorChange{200};

  ChipPill(const QString& label, bool selected, std::function<void()> onTap = {},
           QWidget* leading = nullptr, qreal fontSize = 13, QWidget* parent = nullptr);

  void setSelected(bool selected);
  bool isSelected() const { return selected_; }
  void setLabel(const QString& label);
  void setOnTap(std::function<void()> onTap);
  QString label() const { return label_; }

  QColor fillColor() const;
  QColor labelColor() const;
  QColor outlineColor() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  void nextCheckState() override {}  // the owner decides what is selected

 private:
  QFont labelFont() const;
  qreal leadingRoom() const;

  QString label_;
  bool selected_;
  std::function<void()> onTap_;
  QPointer<QWidget> leading_;
  qreal fontSize_;
  ClockAnimation* change_;
};

// The look of every borderless text field: no frame, no fill, no inset, the hint in muted.
void bareInputDecoration(QLineEdit* field, const QString& hint, qreal fontSize = 14);
void bareInputDecoration(QPlainTextEdit* field, const QString& hint, qreal fontSize = 14);

// A search field on a secondary-colour stadium.
class SearchPill : public QWidget {
  Q_OBJECT
 public:
  SearchPill(const QString& hint, std::function<void(const QString&)> onChanged,
             const QString& key = {}, bool autofocus = false, QWidget* parent = nullptr);

  QLineEdit* field() const { return field_; }
  QString text() const { return field_->text(); }
  void setText(const QString& text) { field_->setText(text); }

 protected:
  void paintEvent(QPaintEvent*) override;
  void showEvent(QShowEvent*) override;

 private:
  QLineEdit* field_;
  bool autofocus_;
};

// A row of equal segments on a track; the selected one is a raised card.
class SegmentedPills : public QWidget {
  Q_OBJECT
 public:
  static constexpr Clock::Duration kChange{180};

  SegmentedPills(QStringList labels, int selected, std::function<void(int)> onSelect,
                 QList<int> badges = {}, QWidget* parent = nullptr);

  void setSelected(int index);
  int selected() const { return selected_; }
  void setBadges(QList<int> badges);
  // The badge a segment shows, or none (a missing or non-positive count).
  std::optional<int> badgeAt(int index) const;
  QAbstractButton* segment(int index) const;
  // How selected a segment looks now (0..1; moves over 180 ms).
  qreal selectionAt(int index) const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;

 private:
  friend class SegmentButton;
  void layoutSegments();

  QStringList labels_;
  int selected_;
  int previous_ = -1;
  std::function<void(int)> onSelect_;
  QList<int> badges_;
  QList<QAbstractButton*> segments_;
  ClockAnimation* change_;
};
