#pragma once

#include <QMargins>
#include <QWidget>

#include <optional>

class QLabel;

namespace ui {

struct VersionDisplayOptions {
    std::optional<QMargins> spacing; // space around the footer
    Qt::Alignment textAlign = Qt::AlignLeft;
    bool centered = false;
};

// The version footer of the merchant-key and login pages and the drawers: "Version: v…" and,
// when the build has a date, "Date: …", both grey.
class VersionDisplayWidget : public QWidget {
    Q_OBJECT
public:
    explicit VersionDisplayWidget(const VersionDisplayOptions& options = {},
                                  QWidget* parent = nullptr);

    QLabel* versionLabel() const { return m_version; }
    QLabel* dateLabel() const { return m_date; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refresh();

    QLabel* m_version = nullptr;
    QLabel* m_date = nullptr;
};

} // namespace ui
