#pragma once

#include <QDialog>

#include <string>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

// Asks for the address, HTTP port and web password of a device added by hand. Created once; the
// fields keep what was last typed, and the owner carries them between runs (LoadDefaults at the
// first showing of the main window, StoreDefaults when it closes). Nothing typed is checked here.
class TfrmAddDevice final : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmAddDevice(QWidget* parent = nullptr);

    void LoadDefaults(const std::string& ip, int port, const std::string& password);
    // The port field as a decimal integer, 80 when it holds something else.
    void StoreDefaults(std::string& ip, int& port, std::string& password) const;

    std::string Ip() const;
    std::string PortText() const;
    std::string Password() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QLabel* lblIp;
    QLineEdit* edIp;
    QLabel* lblPort;
    QLineEdit* edPort;
    QLabel* lblPassword;
    QLineEdit* edPassword;
    QCheckBox* chbShowPassword;
    QPushButton* btnOk;
    QPushButton* btnCancel;
};
