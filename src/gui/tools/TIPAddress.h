#pragma once

#include <QWidget>

#include <array>
#include <cstdint>
#include <optional>

class QLineEdit;

// An IPv4 address entry of four octet fields (named octet0 to octet3). Typing a dot or the third digit moves
// on to the next field; an empty field counts as 0. A field may hold up to three digits while the user types;
// one whose number is above 255 is marked (a red background) and makes the address invalid. Read and written
// as dotted text or as a 32-bit address in host byte order.
class TIPAddress : public QWidget
{
    Q_OBJECT
public:
    explicit TIPAddress(QWidget* parent = nullptr);

    // Nothing while a field holds a number above 255.
    std::optional<uint32_t> Address() const;
    // The first field whose number is above 255, or -1.
    int InvalidField() const;
    // The fields as typed, joined by dots (an empty field as 0).
    QString TypedText() const;
    void SetAddress(uint32_t address);
    // Dotted text of a valid address; empty while the address is invalid.
    QString Text() const;
    // Dotted text; fields missing or out of range are left empty.
    void SetText(const QString& text);

    // The text of a field as typed.
    QString FieldText(int index) const;
    // Puts the focus on a field with its text selected, so that typing replaces it.
    void SelectField(int index);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void MarkField(QLineEdit* field);

    std::array<QLineEdit*, 4> fields_{};
};
