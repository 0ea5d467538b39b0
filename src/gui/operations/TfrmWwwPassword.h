#pragma once

#include "operations/OperationScreen.h"

class QCheckBox;
class QLineEdit;
class QPushButton;

// The "Change password" tab: changes the password of the web interface of every selected device.
// The three password boxes are masked (a check box reveals them); nothing typed here is stored or
// logged, and the devices' passwords in the selected-devices list stay as they are.
class TfrmWwwPassword final : public OperationScreen
{
    Q_OBJECT
public:
    static constexpr int kMaxLength = 64;

    TfrmWwwPassword(SelectedDevs& selectedDevs, JobQueue& queue, MessageSink* messages = nullptr,
                    QWidget* parent = nullptr);

private:
    void btnUpdateClick();

    QLineEdit* edUsername;
    QLineEdit* edRealm;
    QLineEdit* edPreviousPassword;
    QLineEdit* edNewPassword;
    QLineEdit* edNewPasswordRepeated;
    QCheckBox* chbShowPasswords;
    QPushButton* btnUpdate;
};
