#pragma once

#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QWidget>

class QNetworkReply;
class QNetworkRequest;
class QSslConfiguration;

namespace ui {

class SmallSpinner;

// A picture from the network, kept in a disk cache, scaled to cover its box and cropped, with
// rounded corners. While it loads the box is light grey with a small thin spinner; when it cannot
// be loaded, and for an empty address, the box shows a broken-image symbol.
class CommonImage : public QWidget {
    Q_OBJECT
public:
    enum class State { loading, loaded, broken };

    CommonImage(const QString& url, int radius, QWidget* parent = nullptr);
    // Pictures are fetched with the back end's own TLS settings (its trusted authorities among
    // them), set once at start-up.
    static void setSslConfiguration(const QSslConfiguration& ssl);
    static void applySslConfiguration(QNetworkRequest& request);
    State state() const { return m_state; }
    // Corners: all rounded, or only the top ones (a tile's photo).
    void setTopCornersOnly(bool topOnly);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void finish(QNetworkReply* reply);
    void placeSpinner();

    State m_state = State::loading;
    int m_radius;
    bool m_topOnly = false;
    QPixmap m_pixmap;
    SmallSpinner* m_spinner = nullptr;
};

// The image box of the screens: a CommonImage of the given size (a width of 0 leaves the width to
// the layout).
CommonImage* commonImage(const QString& url, int width, int height, int radius = 0);

} // namespace ui
