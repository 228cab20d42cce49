#pragma once

#include <QWidget>

class PageHeader;
class StyledText;

// The header of settings-style screens: a page header and an intro line under it.
class ScreenHeader : public QWidget {
  Q_OBJECT
 public:
  // trailing sits at the end of the title's row (a refresh button, say).
  ScreenHeader(const QString& title, const QString& intro, qreal titleSize = 18,
               QWidget* parent = nullptr, QWidget* trailing = nullptr);

  PageHeader* header() const { return header_; }
  StyledText* introText() const { return intro_; }

 private:
  PageHeader* header_;
  StyledText* intro_;
};
