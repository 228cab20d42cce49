/*
 * Lists the rules, each as a coloured decision badge beside the text of its action, and opens a
 * sheet that adds one. A new rule goes from AddRuleForm::save() to the notifier behind
 * rulesProvider, the same provider the screen's binding uses to build its rows. The form lets one
 * save run at a time through saving_, and deleting asks first. Both coroutines test a QPointer
 * after waiting, because the form or screen can be closed meanwhile.
 */
#include "features/settings/presentation/screens/rules_screen.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

#include "core/errors/detach.h"
#include "core/errors/settle.h"
#include "core/navigation/screen_registry.h"
#include "core/widgets/dialogs.h"

namespace {

QColor decisionColor(RuleDecision decision, const AppPalette& p) {
  switch (decision) {
    case RuleDecision::allow:
      return p.success;
    case RuleDecision::never:
      return p.danger;
    // ask shares the last return, so a value outside the enumerators gets a colour too.
    case RuleDecision::ask:
      break;
  }
  return p.terracotta;
}

// Measuring and painting both take the font from here, so the height in sizeHint() fits the text
// that is drawn.
QFont badgeFont() { return TextStyle{.size = 10, .weight = 600, .letterSpacing = 1.2}.font(); }

}  // namespace

// ---- badge ----

DecisionBadge::DecisionBadge(RuleDecision decision, QWidget* parent)
    : QWidget(parent), decision_(decision) {
  setAttribute(Qt::WA_TranslucentBackground);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  // Keeps the label's own case; the upper case is just for the painted text.
  setAccessibleName(rule_decision::label(decision));
}

QString DecisionBadge::text() const { return rule_decision::label(decision_).toUpper(); }

// Only the fill tells the decisions apart by colour, since the text is painted in the palette's
// ink for each of them.
QColor DecisionBadge::fillColor() const {
  return ColorFade::fade(decisionColor(decision_, AppPalette::of(this)), 0.14);
}

QSize DecisionBadge::sizeHint() const {
  const QFontMetricsF fm(badgeFont());
  // The fixed width makes the action texts start at the same place in each row. A font height of
  // 12.4 is rounded up to 13 and gives a badge 21 high.
  return QSize(kWidth, qCeil(fm.height()) + 8);
}

void DecisionBadge::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.fillPath(stadiumPath(QRectF(rect())), fillColor());
  const QFont font = badgeFont();
  const QFontMetricsF fm(font);
  p.setFont(font);
  p.setPen(AppPalette::of(this).ink);
  const QString label = text();
  // The letter spacing follows every letter, the last one too: leave it out of the centring.
  const qreal width = fm.horizontalAdvance(label) - font.letterSpacing();
  // The point is the start of the baseline. An advance of 40 less a spacing of 1.2 leaves 38.8, so
  // in a width of 60 the text starts at 10.6. With height 21, ascent 10 and descent 3 the baseline
  // is at 14, which leaves 4 above and below.
  p.drawText(
      QPointF((this->width() - width) / 2, height() / 2.0 + (fm.ascent() - fm.descent()) / 2),
      label);
}

// ---- new rule ----

AddRuleForm::AddRuleForm(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), container_(container) {
  setObjectName(QStringLiteral("add-rule-form"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(new FormTitle(QStringLiteral("New rule")));
  column->addSpacing(16);
  // No validator is passed: save() stops an empty action, without a message.
  action_ = new FormField(
      {
          .hint = QStringLiteral("e.g. send an email to someone new"),
          .label = QStringLiteral("Action"),
          .key = QStringLiteral("rule-action"),
          .autofocus = true,
          .keyboardType = KeyboardType::text,
          .onSubmit = [this](const QString&) { detach(save(), "rules: save"); },
      },
      {});
  column->addWidget(action_);
  column->addSpacing(16);
  QStringList labels;
  for (RuleDecision decision : rule_decision::kAll) labels << rule_decision::label(decision);
  // The start index is the enumerator's number, while the handler looks the index up in kAll. The
  // two agree only as long as kAll lists the decisions in the order of their values.
  decisions_ = new SegmentedPills(labels, int(RuleDecision::ask), [this](int index) {
    decision_ = rule_decision::kAll[size_t(index)];
    decisions_->setSelected(index);
  });
  decisions_->setObjectName(QStringLiteral("rule-decision"));
  column->addWidget(decisions_);
  column->addSpacing(20);
  save_ = new InkPill(QStringLiteral("Save rule"), {}, {.key = QStringLiteral("rule-save")});
  column->addWidget(save_);
  render();
}

void AddRuleForm::render() {
  save_->setLabel(saving_ ? QStringLiteral("Saving…") : QStringLiteral("Save rule"));
  // Taking the action off the pill does not stop the field's onSubmit, so save() tests saving_ as
  // well.
  save_->setOnTap(saving_ ? std::function<void()>() : [this] { detach(save(), "rules: save"); });
}

QCoro::Task<> AddRuleForm::save() {
  // Trimmed first, so an action of blanks alone counts as empty.
  const QString action = action_->text().trimmed();
  if (action.isEmpty() || saving_) co_return;
  QPointer<AddRuleForm> self(this);
  saving_ = true;
  render();
  auto rules = container_.read(rulesProvider);
  const auto [failure] = co_await settle(rules->add(action, decision_));
  // The form may have been closed during the wait, and then there is no pill to restore and no
  // sheet to close.
  if (!self) co_return;
  // Restored before the outcome is looked at, so after a failure the same text can be sent again.
  saving_ = false;
  render();
  if (failure)
    showError(this, failure);
  else
    closeFormSheet(this);
}

// ---- screen ----

RulesScreen::RulesScreen(ProviderContainer& container, QWidget* parent)
    : SettingsListPage(
          {
              .title = QStringLiteral("Rules"),
              .intro =
                  QStringLiteral("What Brivo may do on its own, must ask about, or must never do."),
              .refresh = [&container] { return container.read(rulesProvider)->refresh(); },
              .add = new AddPill(
                  QStringLiteral("New rule"), [this] { openNewRule(); },
                  QStringLiteral("rule-add")),
              .emptyTitle = QStringLiteral("No rules yet"),
              .emptyMessage = QStringLiteral("Brivo asks before anything irreversible either way."),
              .emptyPose = BrivoPose::thinking,
          },
          parent),
      container_(container) {
  setObjectName(screenName(ScreenId::rules));
  binding_ = std::make_unique<SettingsListBinding<RulesNotifier>>(
      this, container, rulesProvider, [this](const Rule& rule) { return buildRow(rule); });
}

void RulesScreen::openNewRule() {
  // The form builder captures the container and not the screen, so it needs nothing from this
  // object when it runs.
  ProviderContainer& container = container_;
  const std::function<QWidget*()> form = [&container] { return new AddRuleForm(container); };
  openFormSheet(this, form);
}

QWidget* RulesScreen::buildRow(const Rule& rule) {
  auto* content = new QWidget;
  auto* row = new QHBoxLayout(content);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  row->addWidget(new DecisionBadge(rule.decision), 0, Qt::AlignVCenter);
  row->addSpacing(12);
  auto* action = new StyledText(rule.action, TextStyle{.size = 14, .lineHeight = 1.35}, &ink);
  row->addWidget(action, 1, Qt::AlignVCenter);
  row->addSpacing(8);
  auto* tile = new SettingsTile(content);
  // Needs the tile, where errors are shown, and a copy of the rule, because the tap comes long
  // after this call.
  auto* remove = new DeleteButton([this, tile, rule] { runShowingErrors(tile, deleteRule(rule)); });
  remove->setObjectName(QStringLiteral("delete-rule-") + rule.id);
  row->addWidget(remove, 0, Qt::AlignVCenter);
  return tile;
}

// The rule is held by value, so the text shown in the dialog and the id removed belong to the same
// rule even if the list changes meanwhile.
QCoro::Task<> RulesScreen::deleteRule(Rule rule) {
  QPointer<RulesScreen> self(this);
  const bool yes = co_await confirm(this, QStringLiteral("Delete"),
                                    QStringLiteral("Delete this rule?"), rule.action, true);
  // container_ is a member, so self has to be tested before it is read.
  if (!yes || !self) co_return;
  auto rules = container_.read(rulesProvider);
  co_await rules->remove(rule.id);
}
