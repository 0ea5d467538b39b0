#pragma once

#include <QLabel>

// A one-line label that, when it is narrower than its text, draws the text cut with "..." and
// shows the whole text as its tool tip. It can be made as narrow as the layout needs.
class ElidingLabel : public QLabel
{
    Q_OBJECT
public:
    explicit ElidingLabel(const QString& text, QWidget* parent = nullptr);

    QSize minimumSizeHint() const override;
    // Whether the text is drawn cut now.
    bool IsElided() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
};
