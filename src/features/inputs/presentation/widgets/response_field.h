#pragma once

#include <QWidget>
#include <functional>

class QPlainTextEdit;
class StyledText;

// One pasted part: its label over a rounded box with a multi-line field (6 to 10 lines). The
// field takes a text set from elsewhere (a paste, a clear); while the user types, the field and
// the part already agree and nothing is replaced.
class ResponseField : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kMinLines = 6;
  static constexpr int kMaxLines = 10;

  ResponseField(const QString& label, const QString& text,
                std::function<void(const QString&)> onChanged, bool enabled,
                QWidget* parent = nullptr);

  void setLabel(const QString& label);
  // Takes the part's text when it differs from what the field shows (a paste, a clear, or what
  // the user typed cut to what the paste keeps); the cursor stays where it was, as far as the
  // text reaches.
  void setText(const QString& text);
  void setFieldEnabled(bool enabled);
  // The most text the field may hold: a paste into it (the keys, the menu, a drop) is cut to what
  // fits before the editor takes it.
  void setMaxLength(qint64 length) { maxLength_ = length; }
  QString text() const;
  QPlainTextEdit* editor() const { return editor_; }
  StyledText* labelText() const { return label_; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  StyledText* label_;
  QPlainTextEdit* editor_;
  std::function<void(const QString&)> onChanged_;
  // The editor's text as last read or set, so that the part's text is compared without reading
  // the whole editor out again at every change.
  QString shown_;
  qint64 maxLength_;
};
