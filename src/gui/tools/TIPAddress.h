#pragma once

#include <QWidget>

#include <array>
#include <cstdint>

class QLineEdit;

// An IPv4 address entry of four octet fields. Typing a dot or the third digit moves on to the next
// field; an empty field counts as 0. Read and written as dotted text or as a 32-bit address in
// host byte order.
class TIPAddress : public QWidget
{
    Q_OBJECT
public:
    explicit TIPAddress(QWidget* parent = nullptr);

    uint32_t Address() const;
    void SetAddress(uint32_t address);
    QString Text() const;
    // Dotted text; fields missing or out of range are left empty.
    void SetText(const QString& text);

    QLineEdit* Field(int index) const { return fields_[static_cast<size_t>(index)]; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::array<QLineEdit*, 4> fields_{};
};
