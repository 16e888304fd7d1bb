/*
 * Shows the application's version and build date as two stacked grey labels. The constructor
 * builds and styles them once, and refresh() fills them from VersionHelper, both then and whenever
 * the widget is shown.
 */
#include "ui/version_display_widget.h"

#include "constants/constant_colors.h"
#include "constants/constant_sizes.h"
#include "ui/assets.h"
#include "ui/styles.h"
#include "utils/version_helper.h"

#include <QLabel>
#include <QVBoxLayout>

namespace ui {

VersionDisplayWidget::VersionDisplayWidget(const VersionDisplayOptions& options, QWidget* parent)
    : QWidget(parent) {
    ensureResources();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(options.spacing.value_or(QMargins()));
    column->setSpacing(2);
    // Ties the widget's minimum size to the layout's, so that a crowded parent layout can't
    // squeeze the labels.
    column->setSizeConstraint(QLayout::SetMinimumSize);
    // An empty alignment lets a label fill the column, so textAlign places the text; AlignHCenter
    // keeps the label at its own width and centres it whole.
    const Qt::Alignment placement = options.centered ? Qt::AlignHCenter : Qt::Alignment();
    for (QLabel** label : {&m_version, &m_date}) {
        *label = new QLabel;
        (*label)->setTextFormat(Qt::PlainText);
        (*label)->setAlignment(options.textAlign | Qt::AlignVCenter);
        QPalette palette = (*label)->palette();
        palette.setColor(QPalette::WindowText, color(constants::kVersionGrey));
        (*label)->setPalette(palette);
        column->addWidget(*label, 0, placement);
    }
    m_version->setFont(pixelFont(constants::kVersionFontSize));
    m_date->setFont(pixelFont(constants::kVersionDateFontSize));
    // Must follow addWidget(), which gave the labels this widget as parent: setVisible(true) on a
    // parentless label would open it as a window.
    refresh();
}

void VersionDisplayWidget::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    refresh();
}

void VersionDisplayWidget::refresh() {
    const VersionHelper::VersionInfo info = VersionHelper::getVersionInfo();
    m_version->setText(QStringLiteral("Version: ") + info.version);
    m_date->setText(QStringLiteral("Date: ") + info.date);
    m_date->setVisible(!info.date.isEmpty());
}

} // namespace ui

#include "moc_version_display_widget.cpp"
