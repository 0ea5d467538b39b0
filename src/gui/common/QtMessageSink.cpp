#include "common/QtMessageSink.h"

#include <QMessageBox>

void QtMessageSink::ShowMessage(const std::string& caption, const std::string& text, MessageIcon icon)
{
    QMessageBox::Icon boxIcon = QMessageBox::Information;
    if (icon == MessageIcon::None)
        boxIcon = QMessageBox::NoIcon;
    else if (icon == MessageIcon::Warning)
        boxIcon = QMessageBox::Warning;
    else if (icon == MessageIcon::Error)
        boxIcon = QMessageBox::Critical;
    QMessageBox box(boxIcon, QString::fromStdString(caption), QString::fromStdString(text), QMessageBox::Ok,
                    owner_.data());
    box.exec();
}

bool QtMessageSink::Confirm(const std::string& caption, const std::string& text)
{
    QMessageBox box(QMessageBox::Question, QString::fromStdString(caption), QString::fromStdString(text),
                    QMessageBox::Yes | QMessageBox::No, owner_.data());
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

MessageSink* SinkOrOwnBoxes(MessageSink* given, std::unique_ptr<MessageSink>& own, QWidget* owner)
{
    if (given)
        return given;
    own = std::make_unique<QtMessageSink>(owner);
    return own.get();
}
