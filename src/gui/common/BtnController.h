#pragma once

#include <QAbstractButton>
#include <QPointer>

// Disables a button for the life of a handler and enables it again on every way out.
class BtnController
{
public:
    explicit BtnController(QAbstractButton* button) : button_(button)
    {
        if (button_)
            button_->setEnabled(false);
    }
    ~BtnController()
    {
        if (button_)
            button_->setEnabled(true);
    }
    BtnController(const BtnController&) = delete;
    BtnController& operator=(const BtnController&) = delete;

private:
    QPointer<QAbstractButton> button_;
};
