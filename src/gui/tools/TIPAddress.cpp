#include "tools/TIPAddress.h"

#include "nettools/Ipv4Text.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>

TIPAddress::TIPAddress(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    for (size_t i = 0; i < fields_.size(); ++i) {
        if (i > 0)
            layout->addWidget(new QLabel(QStringLiteral("."), this));
        QLineEdit* field = new QLineEdit(this);
        field->setObjectName(QStringLiteral("octet%1").arg(i));
        field->setValidator(new QIntValidator(0, 255, field));
        field->setMaxLength(3);
        field->setAlignment(Qt::AlignCenter);
        field->setFixedWidth(field->fontMetrics().horizontalAdvance(QStringLiteral("0000")) + 10);
        field->installEventFilter(this);
        connect(field, &QLineEdit::textChanged, this, [this, field] { MarkField(field); });
        if (i + 1 < fields_.size()) {
            connect(field, &QLineEdit::textEdited, this, [this, i](const QString& text) {
                if (text.size() == 3) {
                    fields_[i + 1]->setFocus();
                    fields_[i + 1]->selectAll();
                }
            });
        }
        layout->addWidget(field);
        fields_[i] = field;
    }
    layout->addStretch(1);
    setFocusProxy(fields_[0]);
}

QString TIPAddress::FieldText(int index) const
{
    return fields_[static_cast<size_t>(index)]->text();
}

void TIPAddress::SelectField(int index)
{
    QLineEdit* field = fields_[static_cast<size_t>(index)];
    field->setFocus();
    field->selectAll();
}

bool TIPAddress::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        for (size_t i = 0; i + 1 < fields_.size(); ++i) {
            if (watched == fields_[i] && (key->key() == Qt::Key_Period || key->key() == Qt::Key_Comma)) {
                // A dot right after moving on (the whole field selected) is the one already typed.
                const QLineEdit* field = fields_[i];
                if (!field->text().isEmpty() && field->selectedText() != field->text()) {
                    fields_[i + 1]->setFocus();
                    fields_[i + 1]->selectAll();
                }
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

namespace {

// The number of a field as typed; an empty field is 0. Three digits at most (the field's length).
unsigned FieldValue(const QLineEdit* field)
{
    return field->text().toUInt();
}

} // namespace

void TIPAddress::MarkField(QLineEdit* field)
{
    // The validator lets 256 to 999 stand while the user types (another digit may be deleted).
    QPalette palette; // sets nothing of its own: the field looks as its window says
    if (FieldValue(field) > 255)
        palette.setColor(QPalette::Base, QColor(255, 160, 160));
    field->setPalette(palette);
}

int TIPAddress::InvalidField() const
{
    for (size_t i = 0; i < fields_.size(); ++i)
        if (FieldValue(fields_[i]) > 255)
            return static_cast<int>(i);
    return -1;
}

std::optional<uint32_t> TIPAddress::Address() const
{
    if (InvalidField() >= 0)
        return std::nullopt;
    uint32_t address = 0;
    for (const QLineEdit* field : fields_)
        address = (address << 8) | FieldValue(field);
    return address;
}

QString TIPAddress::TypedText() const
{
    QStringList parts;
    for (const QLineEdit* field : fields_)
        parts << QString::number(FieldValue(field));
    return parts.join(QLatin1Char('.'));
}

void TIPAddress::SetAddress(uint32_t address)
{
    for (size_t i = 0; i < fields_.size(); ++i)
        fields_[i]->setText(QString::number((address >> (24 - 8 * i)) & 0xFF));
}

QString TIPAddress::Text() const
{
    const std::optional<uint32_t> address = Address();
    return address ? QString::fromStdString(Ipv4Text(*address)) : QString();
}

void TIPAddress::SetText(const QString& text)
{
    const QStringList parts = text.split(QLatin1Char('.'));
    for (size_t i = 0; i < fields_.size(); ++i) {
        bool ok = false;
        const uint value = i < static_cast<size_t>(parts.size()) ? parts[static_cast<int>(i)].toUInt(&ok) : 0;
        fields_[i]->setText(ok && value <= 255 ? QString::number(value) : QString());
    }
}
