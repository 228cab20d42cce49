#pragma once

#include <qcoro/qcorotask.h>

#include <QWidget>
#include <memory>

#include "features/settings/presentation/providers/settings_lists.h"
#include "features/settings/presentation/widgets/settings_parts.h"

class SegmentedPills;

// A decision as a small upper-case pill in its colour: allow green, ask terracotta, never red.
class DecisionBadge : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kWidth = 58;

  explicit DecisionBadge(RuleDecision decision, QWidget* parent = nullptr);

  RuleDecision decision() const { return decision_; }
  QString text() const;
  QColor fillColor() const;

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  RuleDecision decision_;
};

// The new-rule form of the rules screen's sheet: an action, a decision (ask to start with).
class AddRuleForm : public QWidget {
  Q_OBJECT
 public:
  explicit AddRuleForm(ProviderContainer& container, QWidget* parent = nullptr);

  QCoro::Task<> save();

  RuleDecision decision() const { return decision_; }
  bool saving() const { return saving_; }
  FormField* actionField() const { return action_; }
  SegmentedPills* decisions() const { return decisions_; }
  InkPill* saveButton() const { return save_; }

 private:
  void render();

  ProviderContainer& container_;
  FormField* action_;
  SegmentedPills* decisions_;
  InkPill* save_;
  RuleDecision decision_ = RuleDecision::ask;
  bool saving_ = false;
};

// The user's standing rules (route "/rules"): what Brivo may do alone, must ask about, or must
// never do.
class RulesScreen : public SettingsListPage {
  Q_OBJECT
 public:
  explicit RulesScreen(ProviderContainer& container, QWidget* parent = nullptr);

  // Opens the new-rule form in a sheet.
  void openNewRule();

 private:
  QWidget* buildRow(const Rule& rule);
  QCoro::Task<> deleteRule(Rule rule);

  ProviderContainer& container_;
  std::unique_ptr<SettingsListBinding<RulesNotifier>> binding_;
};
