/*
 * Draws the two looping progress widgets and builds the box that centres the larger one. In both
 * widgets a timer, running only between show and hide, asks for repaints, and paintEvent works out
 * the pose from the time since construction. No pose is kept between frames, so late or skipped
 * frames cost smoothness but not speed.
 */
#include "ui/loading_view.h"

#include "constants/constant_colors.h"
#include "constants/constant_sizes.h"
#include "ui/styles.h"

#include <QGridLayout>
#include <QPainter>
#include <QtMath>

#include <algorithm>
#include <cmath>

namespace ui {

namespace {
constexpr int kFrameMs = 16;
} // namespace

LoadingAnimation::LoadingAnimation(QWidget* parent)
    : QWidget(parent) {
    setFixedSize(constants::kLoadingAnimationSize, constants::kLoadingAnimationSize);
    setAttribute(Qt::WA_TranslucentBackground);
    m_frameTimer.setInterval(kFrameMs);
    // QWidget::update has several overloads; the empty qOverload picks the one without arguments,
    // which repaints the whole widget.
    connect(&m_frameTimer, &QTimer::timeout, this, qOverload<>(&QWidget::update));
    m_clock.start();
}

QSize LoadingAnimation::sizeHint() const {
    return {constants::kLoadingAnimationSize, constants::kLoadingAnimationSize};
}

void LoadingAnimation::showEvent(QShowEvent*) {
    m_frameTimer.start();
}

void LoadingAnimation::hideEvent(QHideEvent*) {
    m_frameTimer.stop();
}

void LoadingAnimation::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal t = m_clock.elapsed() / 1000.0;
    const QPointF centre = QRectF(rect()).center();
    // Radii and pen widths below are fractions of side, so the smaller size set by loading() keeps
    // the proportions.
    const qreal side = std::min(width(), height());

    // Disc, so the animation reads on the dark barrier as well as on a white page.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 40));
    p.drawEllipse(centre + QPointF(0, 1.5), side * 0.42, side * 0.42);
    p.setBrush(color(constants::kWhite));
    p.drawEllipse(centre, side * 0.42, side * 0.42);

    // Track and sweeping arc.
    const qreal radius = side * 0.30;
    const QRectF ring(centre.x() - radius, centre.y() - radius, radius * 2, radius * 2);
    QColor track = color(constants::ConstantColors::lightOrange);
    track.setAlpha(60);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(track, side * 0.06, Qt::SolidLine, Qt::RoundCap));
    p.drawEllipse(ring);
    const qreal rotation = std::fmod(t * 300.0, 360.0);
    // The sweep swings between 70 and 270 degrees every 1.6 s: at t = 0 the cosine is 1 and gives
    // 70, at t = 0.8 it is -1 and gives 270. drawArc counts sixteenths of a degree anticlockwise,
    // so both angles are negated to run clockwise and multiplied by 16.
    const qreal sweep = 70.0 + 200.0 * (0.5 - 0.5 * std::cos(t * 2 * M_PI / 1.6));
    p.setPen(QPen(color(constants::ConstantColors::primaryOrange), side * 0.06, Qt::SolidLine,
                  Qt::RoundCap));
    p.drawArc(ring, qRound(-rotation * 16), qRound(-sweep * 16));

    // Three dots pulsing one after another.
    for (int i = 0; i < 3; ++i) {
        // Each dot runs 0.2 of a cycle behind the one before it. The 10.0 keeps the argument
        // positive from the first frame: at t = 0 the third dot gets fmod(9.6, 1.0) = 0.6.
        const qreal phase = std::fmod(t * 1.5 - i * 0.2 + 10.0, 1.0);
        const qreal pulse = 0.5 + 0.5 * std::sin(phase * 2 * M_PI);
        QColor dot = color(constants::ConstantColors::primaryOrange);
        dot.setAlphaF(0.35 + 0.65 * pulse);
        p.setPen(Qt::NoPen);
        p.setBrush(dot);
        const qreal r = side * (0.028 + 0.012 * pulse);
        p.drawEllipse(centre + QPointF((i - 1) * side * 0.1, 0), r, r);
    }
}

SmallSpinner::SmallSpinner(const QColor& color, int size, QWidget* parent)
    : QWidget(parent)
    , m_color(color) {
    setFixedSize(size, size);
    setAttribute(Qt::WA_TranslucentBackground);
    m_frameTimer.setInterval(kFrameMs);
    connect(&m_frameTimer, &QTimer::timeout, this, qOverload<>(&QWidget::update));
    m_clock.start();
}

void SmallSpinner::showEvent(QShowEvent*) {
    m_frameTimer.start();
}

void SmallSpinner::hideEvent(QHideEvent*) {
    m_frameTimer.stop();
}

void SmallSpinner::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal stroke = constants::kSmallSpinnerStroke;
    // The pen is centred on the path, so the box is inset by half a stroke to keep the outer half
    // of the arc from being cut off at the widget's edge.
    const QRectF box = QRectF(rect()).adjusted(stroke / 2, stroke / 2, -stroke / 2, -stroke / 2);
    const qreal t = m_clock.elapsed() / 1000.0;
    const qreal rotation = std::fmod(t * 360.0, 360.0);
    p.setPen(QPen(m_color, stroke, Qt::SolidLine, Qt::RoundCap));
    p.drawArc(box, qRound(-rotation * 16), -270 * 16);
}

QWidget* loading(QWidget* context, std::optional<double> height, std::optional<double> width) {
    const QWidget* window = context ? context->window() : nullptr;
    // Without a given height or a context the size falls to 0. The box is returned without a
    // parent, so the caller must place or delete it.
    const int h = qRound(height.value_or(window ? window->height() : 0));
    const int w = qRound(width.value_or(window ? window->width() : 0));
    auto* box = new QWidget;
    box->setAttribute(Qt::WA_TranslucentBackground);
    box->setFixedSize(std::max(0, w), std::max(0, h));
    auto* layout = new QGridLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    // A box smaller than the animation (a cart line's photo place) gets it shrunk to fit whole.
    auto* animation = new LoadingAnimation;
    // A box of 60 by 80 gives side 60.
    const int side = std::min({constants::kLoadingAnimationSize, box->width(), box->height()});
    if (side < constants::kLoadingAnimationSize)
        animation->setFixedSize(side, side);
    layout->addWidget(animation, 0, 0, Qt::AlignCenter);
    return box;
}

QWidget* OthersHelper::showLoading(const QColor& color, int size) {
    return new SmallSpinner(color, size);
}

} // namespace ui

#include "moc_loading_view.cpp"
